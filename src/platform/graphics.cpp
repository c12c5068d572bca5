/*
 * Draws the menu screen's shapes and text by turning each into pixels or row spans of a palette
 * index and a write mode, which are handed to the screen. Every drawing call takes access to the
 * screen once, checks that the menu mode is up, and keeps that access until its figure is done; in
 * another mode it draws nothing. GrSetMode thus has to come first.
 */
#include "platform/graphics.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/fonts.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace platform {

// Set at compile time, so it can be used even while other globals are being initialised.
constinit const GrFont GrDefaultFont = {8, 14, font_8x14.data()};

namespace {

struct Ink {
    std::uint8_t index;
    WriteMode how;
};

// Bits 4 to 23 and 26 to 31 have no effect. For 75, which is 0x4B, the index is 11 and the mode 0;
// for 0x01000004 they are 4 and 1.
Ink ink(std::int32_t colour) {
    const auto bits = static_cast<std::uint32_t>(colour);
    return {static_cast<std::uint8_t>(bits & 0x0F), static_cast<WriteMode>((bits >> 24) & 3)};
}

// The library draws only while one of its graphics modes is up.
bool drawing_allowed(const Screen::Access& screen) {
    return screen.mode() == ScreenMode::menu;
}

}  // namespace

void GrSetMode(int mode, int width, int height, int colours) {
    Machine& m = machine();
    ScreenMode next;
    if (mode == gr_mode::default_text) {
        next = ScreenMode::text;
    } else if (mode == gr_mode::width_height_colours && width == screen_width &&
               height == screen_height && colours == 16) {
        next = ScreenMode::menu;
    } else {
        std::fprintf(stderr, "graphics: no video mode %d (%d x %d, %d colours)\n", mode, width,
                     height, colours);
        exit(1);
    }
    m.screen.set_mode(next);
    m.report_mode(next);
}

void GrFilledBox(int x1, int y1, int x2, int y2, std::int32_t colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    Screen::Access screen = machine().screen.access();
    if (!drawing_allowed(screen)) return;
    const Ink c = ink(colour);
    // Rows outside the screen are left out by the loop's bounds, so that a box far larger than the
    // screen costs no extra turns; both edges are included.
    for (int y = std::max(y1, 0); y <= y2 && y < screen_height; ++y)
        screen.fill_row(y, x1, x2, c.index, c.how);
}

void GrFilledCircle(int cx, int cy, int radius, std::int32_t colour) {
    if (radius < 0) return;
    Screen::Access screen = machine().screen.access();
    if (!drawing_allowed(screen)) return;
    const Ink c = ink(colour);
    // A row's span reaches the columns whose centres lie within radius + 1/2 of the centre,
    // which gives round edges for small radii as well as large.
    const long long limit = static_cast<long long>(radius) * radius + radius;
    // Radius 2 gives the limit 6 and rows of 3, 5, 5, 5 and 3 pixels; radius 0 gives a single
    // pixel.
    for (int dy = -radius; dy <= radius; ++dy) {
        int half = 0;
        while (static_cast<long long>(half + 1) * (half + 1) + static_cast<long long>(dy) * dy <=
               limit)
            ++half;
        screen.fill_row(cy + dy, cx - half, cx + half, c.index, c.how);
    }
}

void GrLine(int x1, int y1, int x2, int y2, std::int32_t colour) {
    Screen::Access screen = machine().screen.access();
    if (!drawing_allowed(screen)) return;
    const Ink c = ink(colour);
    // Bresenham's line, both ends included.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        screen.plot(x1, y1, c.index, c.how);
        if (x1 == x2 && y1 == y2) break;
        // Both tests use this one value, so a step may move diagonally. From (0,0) to (4,2) the
        // line plots (0,0), (1,1), (2,1), (3,2) and (4,2).
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x1 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y1 += sy;
        }
    }
}

void GrPlot(int x, int y, std::int32_t colour) {
    Screen::Access screen = machine().screen.access();
    if (!drawing_allowed(screen)) return;
    const Ink c = ink(colour);
    screen.plot(x, y, c.index, c.how);
}

void GrDrawString(const char* text, int length, int x, int y, const GrTextOption* option) {
    if (!text || !option || length <= 0) return;
    const GrFont& font = option->font ? *option->font : GrDefaultFont;
    const Ink foreground = ink(option->foreground);
    const Ink background = ink(option->background);
    Screen::Access screen = machine().screen.access();
    if (!drawing_allowed(screen)) return;
    for (int i = 0; i < length; ++i) {
        const int left = x + i * font.width;
        if (left >= screen_width) break;
        // The cast keeps characters above 127 from becoming negative offsets into the glyphs.
        const std::uint8_t* glyph = font.glyphs + static_cast<std::uint8_t>(text[i]) * font.height;
        for (int row = 0; row < font.height; ++row)
            for (int column = 0; column < font.width; ++column) {
                const Ink& c = (glyph[row] & (0x80 >> column)) ? foreground : background;
                screen.plot(left + column, y + row, c.index, c.how);
            }
    }
}

}  // namespace platform
