/*
 * Switches between the video modes of the menu, the play screen and plain text, and draws menu
 * text through the graphics library.
 */
#include "display/screens.h"

#include <cstring>

#include "platform/graphics.h"
#include "platform/runtime.h"

namespace {
constexpr int bios_mode_256_colours = 0x13;
}

void enter_menu_screen() {
    platform::GrSetMode(platform::gr_mode::width_height_colours, 320, 200, 16);
}

void enter_play_screen() {
    // The library's graphics mode is ended first; only then is BIOS mode 0x13 set, which is 320 x
    // 200.
    platform::GrSetMode(platform::gr_mode::default_text);
    platform::textmode(bios_mode_256_colours);
}

void leave_graphics() {
    platform::GrSetMode(platform::gr_mode::default_text);
}

void kirjoitaXY(std::int32_t x, std::int32_t y, const char* text, std::int32_t foreground,
                std::int32_t background) {
    platform::GrTextOption option;
    option.font = &platform::GrDefaultFont;
    option.foreground = foreground;
    option.background = background;
    option.character_type = 0;
    option.direction = 0;
    option.horizontal_align = 0;
    option.vertical_align = 0;
    // The length comes from `strlen`, so the text must end in a null.
    platform::GrDrawString(text, static_cast<int>(std::strlen(text)), x, y, &option);
}
