#pragma once
// The screen as the page draws it: red, green, blue and alpha bytes, row by row, at the
// screen's own size (320 x 200 in the graphics modes, 640 x 400 in text mode).

#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace platform {

class PagePicture {
  public:
    // Takes the screen's picture if it has changed since the last call; whether it had.
    bool update(const Screen& screen);

    const std::uint8_t* bytes() const { return bytes_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    std::uint64_t version_ = ~std::uint64_t{0};
    std::vector<std::uint8_t> bytes_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace platform
