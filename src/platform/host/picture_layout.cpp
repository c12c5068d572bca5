#include "platform/host/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace platform {

Rectangle output_rectangle(int output_width, int output_height) {
    if (output_width <= 0 || output_height <= 0) return {};
    Rectangle r;
    if (static_cast<long long>(output_width) * 3 >= static_cast<long long>(output_height) * 4) {
        r.height = output_height;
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

Rectangle integer_rectangle(int output_width, int output_height, int picture_width,
                            int picture_height) {
    if (picture_width <= 0 || picture_height <= 0) return {};
    // A 4:3 picture's pixels are 6/5 as tall as wide (320 x 200 at 4:3).
    const double pixel_shape = 3.0 * picture_width / (4.0 * picture_height);
    // The tallest picture whose width, at the multiple nearest 4:3 for its height, still fits:
    // narrowing a tall picture instead would squeeze it (320 x 1000 in a 500 x 1000 window).
    for (int down = output_height / picture_height; down >= 1; --down) {
        const int across = std::max(static_cast<int>(std::lround(down / pixel_shape)), 1);
        if (across > output_width / picture_width) continue;
        Rectangle r{0, 0, across * picture_width, down * picture_height};
        r.x = (output_width - r.width) / 2;
        r.y = (output_height - r.height) / 2;
        return r;
    }
    return {};
}

int crisp_scale(const Rectangle& target, int picture_width, int picture_height) {
    const int across = (target.width + picture_width - 1) / picture_width;
    const int down = (target.height + picture_height - 1) / picture_height;
    return std::max({across, down, 1});
}

}  // namespace platform
