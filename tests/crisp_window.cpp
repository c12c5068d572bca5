/*
 * Computes the expected window contents: the picture becomes colours, a rectangle is chosen for
 * it, the scaler fills a buffer of that rectangle's size, and the buffer is copied into a black
 * window.
 */
#include "crisp_window.h"

#include "platform/host/crisp_scaler.h"
#include "platform/host/picture_layout.h"
#include "platform/sdl/colour_picture.h"

std::vector<std::uint32_t> crisp_window(const platform::Picture& picture, int width, int height,
                                        bool integer) {
    const platform::ColourPicture colours = platform::colour_picture(picture);
    const platform::Rectangle place =
        integer ? platform::integer_rectangle(width, height, colours.width, colours.height)
                : platform::output_rectangle(width, height);
    std::vector<std::uint32_t> scaled(static_cast<std::size_t>(place.width) * place.height);
    platform::CrispScaler().scale(colours.pixels.data(), colours.width, colours.height,
                                  scaled.data(), place.width, place.height, place.width);
    // The zeroed pixels are the black bars. The copy below writes only inside the rectangle, and
    // its mask clears the top byte so that pixels compare as 0xRRGGBB.
    std::vector<std::uint32_t> window(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    for (int y = 0; y < place.height; ++y)
        for (int x = 0; x < place.width; ++x)
            window[static_cast<std::size_t>(place.y + y) * width + place.x + x] =
                scaled[static_cast<std::size_t>(y) * place.width + x] & 0xFFFFFF;
    return window;
}
