#pragma once
// The screen as a picture of palette indices with its colours as they are displayed.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace platform {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;                  // row by row
    std::vector<std::array<std::uint8_t, 3>> palette;  // 8-bit components, as displayed

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// What the screen shows: 320 x 200 palette indices in the graphics modes (16 colours on the
// menu screen, 256 on the play screen); in text mode its 80 x 25 cells in the 8 x 16 font,
// light grey on black, 640 x 400.
IndexedImage screen_image(const Picture& picture);

}  // namespace platform
