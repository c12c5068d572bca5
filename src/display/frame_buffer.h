#pragma once
// The play screen's frame buffer `buf`: 320 x 200 palette indices, pixel (x, y) at byte
// y * 320 + x, drawn off screen and copied whole to the screen once a frame.

#include <cstdint>
#include <cstring>

#include "state/game_state.h"

inline constexpr int frame_buffer_size = 64000;
inline constexpr int frame_buffer_width = 320;
inline constexpr int frame_buffer_height = 200;

// A box that reaches past the screen's edges, row by row into the bytes it covers.
void piirra_boxi_beyond_the_screen(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                   std::int32_t y2, std::uint8_t value);

// Fills the box (x1, y1)-(x2, y2), both corners included, with the colour's low byte. No
// clipping: a row past column 319 runs on into the next row, and only bytes 0..63999 are
// written. Play draws some thousand boxes a frame, most of them a sprite's tiny squares: the
// common case is inline.
inline void piirra_boxi(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                        std::int32_t colour) {
    if (x1 > x2) return;
    const auto value = static_cast<std::uint8_t>(colour);
    if (x1 < 0 || x2 >= frame_buffer_width || y1 < 0 || y2 >= frame_buffer_height) {
        piirra_boxi_beyond_the_screen(x1, y1, x2, y2, value);
        return;
    }
    const auto width = static_cast<std::size_t>(x2 - x1 + 1);
    std::uint8_t* row = game.buf + y1 * frame_buffer_width + x1;
    for (std::int32_t y = y1; y <= y2; ++y, row += frame_buffer_width) {
        if (width <= 8) {
            for (std::size_t i = 0; i < width; ++i)
                row[i] = value;
        } else {
            std::memset(row, value, width);
        }
    }
}
// Copies the whole frame buffer to the screen.
void flippaa();
