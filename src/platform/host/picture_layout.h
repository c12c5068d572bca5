#pragma once
// Where the 320 x 200 screen goes in a window: at 4:3, as it filled a PC's monitor, as large
// as fits, centred between black bars; and the whole multiple of the picture that it is first
// enlarged to, pixel for pixel, before a smooth scaling down to that place keeps it crisp.

namespace platform {

struct Rectangle {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rectangle&) const = default;
};

// The largest 4:3 rectangle centred in an output of the given size (in real pixels).
Rectangle output_rectangle(int output_width, int output_height);

// With integer scaling: the largest picture of whole multiples of its pixels in each direction
// that fits, its shape as near 4:3 as whole multiples allow (6 x 5 a pixel at 1600 x 1200),
// centred between black bars.
Rectangle integer_rectangle(int output_width, int output_height, int picture_width,
                            int picture_height);

// The smallest whole multiple of a picture that covers the rectangle in both directions.
int crisp_scale(const Rectangle& target, int picture_width, int picture_height);

}  // namespace platform
