#include "platform/web/page_picture.h"

#include "platform/screen_image.h"

namespace platform {

bool PagePicture::update(const Screen& screen) {
    const std::uint64_t version = screen.version();
    if (version == version_) return false;
    version_ = version;
    const IndexedImage image = screen_image(screen.picture());
    width_ = image.width;
    height_ = image.height;
    bytes_.resize(image.pixels.size() * 4);
    std::uint8_t* out = bytes_.data();
    for (const std::uint8_t index : image.pixels) {
        const auto& colour = image.palette[index];
        *out++ = colour[0];
        *out++ = colour[1];
        *out++ = colour[2];
        *out++ = 255;
    }
    return true;
}

}  // namespace platform
