/*
 * Fills a play screen with scattered values and then alters parts of it in place, step by step.
 * Everything is computed from the pixel index and the step, so the same calls give the same
 * pictures on every run.
 */
#include "busy_picture.h"

#include <cstddef>
#include <cstdint>

#include "platform/palettes.h"

platform::Picture busy_play_picture() {
    platform::Picture picture;
    picture.mode = platform::ScreenMode::play;
    picture.palette = platform::play_palette();
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return picture;
}

// `step` must be 0 to 134: at 134 the box, which moves down a row a step, ends on the bottom row,
// 199.
void move_things(platform::Picture& picture, int step) {
    for (int i = 0; i < 40; ++i)
        picture.pixels[static_cast<std::size_t>((i * 7919 + step * 104729) %
                                                platform::screen_pixels)] ^=
            static_cast<std::uint8_t>(step + 1);
    for (int y = 50 + step; y < 66 + step; ++y)
        for (int x = 300; x < 320; ++x)
            picture.pixels[static_cast<std::size_t>(y * platform::screen_width + x)] += 3;
    for (int x = 0; x < platform::screen_width; ++x)
        picture.pixels[static_cast<std::size_t>((199 - step) * platform::screen_width + x)] = 9;
}
