/*
 * Keeps a frame of fixed size in step with the screen, redrawing only when the screen's version
 * number has changed. Each update turns the palette into frame pixels and has the scaler write
 * straight into the picture's rectangle; the black around it is set once, at construction.
 */
#include "platform/host/framed_picture.h"

#include <bit>

#include "platform/host/screen_image.h"

namespace platform {

std::uint32_t rgba_pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // Red 1, green 2, blue 3 make 0xFF030201 on a little-endian processor and 0x010203FF
    // otherwise; both lie in memory as 1, 2, 3, 255.
    if constexpr (std::endian::native == std::endian::little)
        return 0xFF000000u | std::uint32_t{blue} << 16 | std::uint32_t{green} << 8 | red;
    else
        return std::uint32_t{red} << 24 | std::uint32_t{green} << 16 | std::uint32_t{blue} << 8 |
               0xFFu;
}

FramedPicture::FramedPicture(int width, int height)
    : width_(width),
      height_(height),
      place_(output_rectangle(width, height)),
      frame_(static_cast<std::size_t>(width) * height, rgba_pixel(0, 0, 0)) {}

void FramedPicture::update(const Screen& screen) {
    const std::uint64_t version = screen.version();
    if (version == version_) return;
    // All ones marks a frame never drawn, which must be scaled whole.
    const bool first = version_ == ~std::uint64_t{0};
    version_ = version;
    const IndexedImage image = screen_image(screen.picture());
    std::uint32_t palette[256] = {};
    for (std::size_t i = 0; i < image.palette.size() && i < 256; ++i)
        palette[i] = rgba_pixel(image.palette[i][0], image.palette[i][1], image.palette[i][2]);
    // The scaler blends each byte with its like, whatever their order.
    scaler_.scale(image.pixels.data(), palette, image.width, image.height,
                  &frame_[static_cast<std::size_t>(place_.y) * width_ + place_.x], place_.width,
                  place_.height, width_, !first);
}

}  // namespace platform
