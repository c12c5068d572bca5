#pragma once
// The screen in true colour, as the window and a screenshot show it.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace platform {

struct ColourPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB, row by row
};

ColourPicture colour_picture(const Picture& picture);
// The colours of a graphics screen's palette indices (those past a menu screen's 16: black).
std::array<std::uint32_t, 256> screen_colours(const Picture& picture);

// Colours the screen into a picture kept from frame to frame: only the rows of a graphics
// screen whose palette indices changed are coloured again (all of them when its colours did).
class ColourPictureCache {
  public:
    const ColourPicture& update(const Picture& picture);
    const ColourPicture& picture() const { return colours_; }

  private:
    ColourPicture colours_;
    bool valid_ = false;
    ScreenMode mode_ = ScreenMode::text;
    std::array<std::uint8_t, screen_pixels> indices_{};
    std::array<std::uint32_t, 256> palette_{};
};

}  // namespace platform
