/*
 * Compares parts of a drawn screen with what should be there, pixel by pixel, for text, pictures
 * and filled boxes. Each check stops at the first pixel that differs and returns a message with
 * its place and both colours; an empty string means that everything matched. Saved images can be
 * turned into the same kind of picture first, so one set of checks serves both.
 */
#include "screen_checks.h"

#include <algorithm>
#include <sstream>

#include "platform/fonts.h"

std::string differs(int x, int y, int seen, int expected, std::string_view what) {
    std::ostringstream out;
    out << what << ": pixel (" << x << ", " << y << ") is " << seen << ", expected " << expected;
    return out.str();
}

namespace {

// The index a colour value leaves over an existing pixel: the low four bits, combined by the
// write mode of bits 24..25.
int painted(int colour, int under) {
    const int index = colour & 15;
    // Two bits choose the write mode. Over an existing 6, index 3 leaves 5 in mode 1, 7 in mode 2,
    // 2 in mode 3 and 3 in mode 0.
    switch ((colour >> 24) & 3) {
        case 1:
            return under ^ index;
        case 2:
            return under | index;
        case 3:
            return under & index;
        default:
            return index;
    }
}

}  // namespace

std::string text_mismatch(const platform::Picture& screen, int x, int y, std::string_view text,
                          int foreground, int background, int rows) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A plain char may be negative for codes above 127, which would index before the font's
        // start.
        const auto c = static_cast<std::uint8_t>(text[i]);
        const int left = x + 8 * static_cast<int>(i);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < 8 && left + column < platform::screen_width; ++column) {
                // Each character has 14 bytes, one for each row, with the leftmost pixel in the
                // highest bit. More than 14 rows would read into the next character.
                const bool ink = platform::font_8x14[c * 14 + row] & (0x80 >> column);
                const int expected = ink ? foreground : background;
                const int seen = screen.pixel(left + column, y + row);
                if (seen != expected)
                    return differs(
                        left + column, y + row, seen, expected,
                        "character " + std::to_string(i) + " of \"" + std::string(text) + "\"");
            }
    }
    return "";
}

std::string picture_mismatch(const platform::Picture& screen, int x, int y,
                             std::span<const std::uint8_t> entries, int w, int h, int scale,
                             int background) {
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const std::uint8_t entry = entries[static_cast<std::size_t>(r * w + c)];
            // Entry 15 is not drawn, so whatever lies under it is not checked.
            if (entry == 15) continue;
            // The entry is widened with its sign, so a high bit also sets the mode bits: 0x85
            // becomes 0xFFFFFF85, which is mode 3 with index 5.
            const int expected = painted(static_cast<std::int8_t>(entry), background);
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    const int px = x + c * scale + dx, py = y + r * scale + dy;
                    const int seen = screen.pixel(px, py);
                    if (seen != expected)
                        return differs(px, py, seen, expected,
                                       "entry " + std::to_string(r * w + c) + " of a picture");
                }
        }
    return "";
}

std::string box_mismatch(const platform::Picture& screen, int x1, int y1, int x2, int y2,
                         int colour) {
    // Both corners belong to the box. With x2 below x1 nothing is compared and the box counts as
    // matching.
    for (int py = y1; py <= y2; ++py)
        for (int px = x1; px <= x2; ++px)
            if (screen.pixel(px, py) != colour)
                return differs(px, py, screen.pixel(px, py), colour, "box");
    return "";
}

platform::Picture picture_of(const platform::IndexedImage& shot) {
    platform::Picture picture;
    picture.mode = platform::ScreenMode::menu;
    // Copies no more than the smaller of the two sizes, so neither is overrun. Pixels beyond a
    // short image keep their initial value.
    std::copy_n(shot.pixels.begin(), std::min(shot.pixels.size(), picture.pixels.size()),
                picture.pixels.begin());
    return picture;
}
