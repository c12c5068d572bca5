/*
 * Turns a picture of palette indices into 32-bit colours for display. `colour_picture` converts a
 * whole picture in any mode, while the cache keeps its last result and, in the graphics modes,
 * recolours only rows whose indices changed. That shortcut holds only while mode and palette stay
 * the same, so the cache remembers both along with the indices.
 */
#include "platform/sdl/colour_picture.h"

#include <cstring>

#include "platform/host/screen_image.h"
#include "platform/palettes.h"

namespace platform {

namespace {

// Packs opaque alpha, red, green and blue from the top byte down: {0xAA, 0x55, 0x00} becomes
// 0xFFAA5500.
std::uint32_t colour(const std::array<std::uint8_t, 3>& c) {
    return 0xFF000000u | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
}

}  // namespace

ColourPicture colour_picture(const Picture& picture) {
    const IndexedImage image = screen_image(picture);
    // A full 256 entries, so any index byte stays within the table even when the image's palette
    // is shorter; unfilled entries are 0.
    std::uint32_t colours[256] = {};
    for (std::size_t i = 0; i < image.palette.size() && i < 256; ++i)
        colours[i] = colour(image.palette[i]);
    ColourPicture result{image.width, image.height, {}};
    result.pixels.resize(image.pixels.size());
    for (std::size_t i = 0; i < result.pixels.size(); ++i)
        result.pixels[i] = colours[image.pixels[i]];
    return result;
}

std::array<std::uint32_t, 256> screen_colours(const Picture& picture) {
    // Menu mode fills 16 colours and leaves the others 0.
    const std::size_t entries = picture.mode == ScreenMode::menu ? 16 : 256;
    std::array<std::uint32_t, 256> palette{};
    for (std::size_t i = 0; i < entries; ++i)
        palette[i] = colour({display_component(picture.palette[i].red),
                             display_component(picture.palette[i].green),
                             display_component(picture.palette[i].blue)});
    return palette;
}

const ColourPicture& ColourPictureCache::update(const Picture& picture) {
    if (picture.mode == ScreenMode::text) {
        colours_ = colour_picture(picture);
        // The text image has overwritten `colours_`, so the remembered indices no longer describe
        // it; the next graphics picture must be converted in full.
        valid_ = false;
        return colours_;
    }
    const std::array<std::uint32_t, 256> palette = screen_colours(picture);
    // A new palette gives unchanged indices other colours, so comparing rows would not be enough.
    const bool all = !valid_ || picture.mode != mode_ || palette != palette_;
    colours_.width = screen_width;
    colours_.height = screen_height;
    colours_.pixels.resize(screen_pixels);
    for (int y = 0; y < screen_height; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * screen_width;
        const std::uint8_t* row = &picture.pixels[start];
        if (!all && std::memcmp(row, &indices_[start], screen_width) == 0) continue;
        for (int x = 0; x < screen_width; ++x)
            colours_.pixels[start + static_cast<std::size_t>(x)] = palette[row[x]];
    }
    // Stored after the loop, which still needs the previous indices for its comparison. The
    // returned reference is to the cache's own picture, which the next update overwrites.
    indices_ = picture.pixels;
    palette_ = palette;
    mode_ = picture.mode;
    valid_ = true;
    return colours_;
}

}  // namespace platform
