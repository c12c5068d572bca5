#pragma once
// The screen in true colour, as the window and a screenshot show it.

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
// The same into a picture kept from before, without making its memory again.
void colour_picture(const Picture& picture, ColourPicture& into);

}  // namespace platform
