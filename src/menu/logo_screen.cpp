/*
 * Shows a picture and a caption, holds them for a fixed time, then waits for ENTER. The picture
 * replaces whatever slot 1 held.
 */
#include "menu/logo_screen.h"

#include "display/screens.h"
#include "display/sprites.h"
#include "input/delay.h"
#include "input/keyboard.h"
#include "input/scan_codes.h"
#include "platform/graphics.h"
#include "state/game_state.h"

namespace {
constexpr std::int32_t black = 0, blue = 1, light_grey = 7;
constexpr std::int32_t logo_slot = 1;
}  // namespace

void logo_screen() {
    platform::GrFilledBox(0, 0, 320, 200, black);
    sprite_read("brimwold.dat", logo_slot);
    // At scale 5 the 10 x 15 entries cover 50 x 75 pixels.
    sprite_do(120, 50, 10, 15, logo_slot, 5, 0);
    kirjoitaXY(40, 160, "Brimwold presents", blue, light_grey);
    // An ENTER still held from the screen before has this long to be released.
    viive(20 * game.nopee);
    while (!key_down(scan::enter))
        kirjoitaXY(100, 180, "PRESS ENTER...", blue, light_grey);
    platform::GrFilledBox(0, 0, 320, 200, black);
}
