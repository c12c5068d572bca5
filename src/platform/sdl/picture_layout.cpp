/*
 * Fits a centred 4:3 rectangle into the output, and finds the whole-number scale at which a
 * picture covers a target.
 */
#include "platform/sdl/picture_layout.h"

#include <algorithm>

namespace platform {

Rectangle output_rectangle(int output_width, int output_height) {
    if (output_width <= 0 || output_height <= 0) return {};
    Rectangle r;
    if (static_cast<long long>(output_width) * 3 >= static_cast<long long>(output_height) * 4) {
        r.height = output_height;
        // Rounds to the nearest pixel: height 200 gives 801 / 3 = 267.
        r.width = (output_height * 4 + 1) / 3;
    } else {
        r.width = output_width;
        r.height = (output_width * 3 + 2) / 4;
    }
    r.width = std::min(r.width, output_width);
    r.height = std::min(r.height, output_height);
    r.x = (output_width - r.width) / 2;
    r.y = (output_height - r.height) / 2;
    return r;
}

int crisp_scale(const Rectangle& target, int picture_width, int picture_height) {
    const int across = (target.width + picture_width - 1) / picture_width;
    // Rounds up: a target 960 wide over 320 gives 3, 961 gives 4. The picture's sides must not be
    // zero.
    const int down = (target.height + picture_height - 1) / picture_height;
    return std::max({across, down, 1});
}

}  // namespace platform
