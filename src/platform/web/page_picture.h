#pragma once
// The screen as the page's canvas shows it: at 4:3 in the middle of the canvas, scaled by the
// crisp rule (a whole multiple pixel for pixel, then smoothly to its place). The processor does
// the scaling, and only for the rows that changed: the browser then only copies them.

#include <cstdint>
#include <vector>

#include "platform/host/crisp_scaler.h"
#include "platform/host/picture_layout.h"
#include "platform/screen.h"

namespace platform {

class PagePicture {
  public:
    // Brings the picture for a canvas of this size up to date with the screen. Returns the
    // part of `place()` that changed.
    CrispScaler::Area update(const Screen& screen, int canvas_width, int canvas_height);

    // Red, green, blue and alpha bytes, `place().width` pixels a row.
    const std::uint32_t* pixels() const { return scaled_.data(); }
    const Rectangle& place() const { return place_; }

  private:
    std::uint64_t version_ = ~std::uint64_t{0};
    int canvas_width_ = 0;
    int canvas_height_ = 0;
    Rectangle place_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> picture_;
    std::vector<std::uint32_t> scaled_;
    CrispScaler scaler_;
};

}  // namespace platform
