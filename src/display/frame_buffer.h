#pragma once
// The play screen's frame buffer `buf`: 320 x 200 palette indices, pixel (x, y) at byte
// y * 320 + x, drawn off screen and copied whole to the screen once a frame.

#include <cstdint>

inline constexpr int frame_buffer_size = 64000;

// Fills the box (x1, y1)-(x2, y2), both corners included, with the colour's low byte. No
// clipping: a row past column 319 runs on into the next row, and only bytes 0..63999 are
// written.
void piirra_boxi(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                 std::int32_t colour);
// Copies the whole frame buffer to the screen.
void flippaa();
