/*
 * Turns the screen's palette picture into 32-bit pixels in `picture_`, then has the scaler fit
 * them into `scaled_`, which is as large as the place the canvas gives it. The version and sizes
 * of the last call are kept, so a call that finds them unchanged returns before any conversion.
 */
#include "platform/web/page_picture.h"

#include "platform/host/screen_image.h"

namespace platform {

CrispScaler::Area PagePicture::update(const Screen& screen, int canvas_width, int canvas_height) {
    const std::uint64_t version = screen.version();
    const bool resized = canvas_width != canvas_width_ || canvas_height != canvas_height_;
    if (version == version_ && !resized) return {};
    version_ = version;
    const IndexedImage image = screen_image(screen.picture());
    const bool new_size = resized || image.width != width_ || image.height != height_;
    width_ = image.width;
    height_ = image.height;
    picture_.resize(image.pixels.size());
    // The scaler blends each byte with its like, whatever their order: red comes first in
    // memory, as the canvas takes it.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const auto& colour = image.palette[image.pixels[i]];
        picture_[i] = 0xFF000000u | static_cast<std::uint32_t>(colour[2]) << 16 |
                      static_cast<std::uint32_t>(colour[1]) << 8 | colour[0];
    }
    if (new_size) {
        canvas_width_ = canvas_width;
        canvas_height_ = canvas_height;
        place_ = output_rectangle(canvas_width, canvas_height);
        scaled_.assign(static_cast<std::size_t>(place_.width) * place_.height, 0);
    }
    // The last argument is false after a change of size, when `scaled_` has just been zeroed and
    // holds no earlier picture.
    return scaler_.scale(picture_.data(), width_, height_, scaled_.data(), place_.width,
                         place_.height, place_.width, !new_size);
}

}  // namespace platform
