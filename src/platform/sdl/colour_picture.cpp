#include "platform/sdl/colour_picture.h"

#include "platform/screen_image.h"

namespace platform {

ColourPicture colour_picture(const Picture& picture) {
    ColourPicture result;
    colour_picture(picture, result);
    return result;
}

void colour_picture(const Picture& picture, ColourPicture& into) {
    const IndexedImage image = screen_image(picture);
    std::uint32_t colours[256] = {};
    for (std::size_t i = 0; i < image.palette.size() && i < 256; ++i) {
        const auto& c = image.palette[i];
        colours[i] = 0xFF000000u | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    }
    into.width = image.width;
    into.height = image.height;
    if (into.pixels.size() != image.pixels.size()) into.pixels.resize(image.pixels.size());
    for (std::size_t i = 0; i < into.pixels.size(); ++i)
        into.pixels[i] = colours[image.pixels[i]];
}

}  // namespace platform
