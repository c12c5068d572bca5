#pragma once
// The graphics library of the menu screen: mode setting and the drawing operations, every one
// clipped to the screen.
//
// A colour value works by two parts of its 32 bits: the low four bits are the palette index,
// bits 24..25 the write mode (0 replace, 1 exclusive or, 2 or, 3 and). So 75 paints index 11,
// and a negative value such as -1 combines by and.

#include <cstdint>

namespace platform {

namespace gr_mode {
inline constexpr int default_text = 1;          // the library's 80 x 25 text mode
inline constexpr int width_height_colours = 9;  // a graphics mode of the size and colours given
}  // namespace gr_mode

struct GrFont {
    int width;
    int height;
    const std::uint8_t* glyphs;  // 256 glyphs, one byte a row, bit 7 leftmost
};

// The library's default font: 8 x 14, the IBM PC character set.
extern const GrFont GrDefaultFont;

struct GrTextOption {
    const GrFont* font = &GrDefaultFont;
    std::int32_t foreground = 15;
    std::int32_t background = 0;
    int character_type = 0;    // one byte a character
    int direction = 0;         // left to right
    int horizontal_align = 0;  // x is the left edge
    int vertical_align = 0;    // y is the top edge
};

// Sets a mode; the menu screen is (width_height_colours, 320, 200, 16). A mode the library
// cannot set ends the program with its message.
void GrSetMode(int mode, int width = 0, int height = 0, int colours = 0);
void GrFilledBox(int x1, int y1, int x2, int y2, std::int32_t colour);
void GrFilledCircle(int x, int y, int radius, std::int32_t colour);
void GrLine(int x1, int y1, int x2, int y2, std::int32_t colour);
void GrPlot(int x, int y, std::int32_t colour);
// Draws each character's whole cell: the glyph in the foreground, the rest in the background.
void GrDrawString(const char* text, int length, int x, int y, const GrTextOption* option);

}  // namespace platform
