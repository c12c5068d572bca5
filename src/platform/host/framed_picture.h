#pragma once
// The screen in a frame of a chosen size, as a window of that size shows it: at 4:3, as large
// as fits, between black bars, scaled by the crisp rule (a whole multiple pixel for pixel, then
// smoothly to its place). For the frames of a video: only what changed is scaled again.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/crisp_scaler.h"
#include "platform/host/picture_layout.h"
#include "platform/screen.h"

namespace platform {

class FramedPicture {
  public:
    FramedPicture(int width, int height);

    // Brings the frame up to date with what the screen shows.
    void update(const Screen& screen);
    // Red, green, blue and alpha bytes of every pixel, row by row.
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(frame_.data()), frame_.size() * 4};
    }
    int width() const { return width_; }
    int height() const { return height_; }
    const Rectangle& place() const { return place_; }

  private:
    int width_;
    int height_;
    Rectangle place_;
    std::vector<std::uint32_t> frame_;  // each pixel's bytes in memory: red, green, blue, alpha
    std::uint64_t version_ = ~std::uint64_t{0};
    CrispScaler scaler_;
};

// A colour as a pixel of FramedPicture: its bytes in memory red, green, blue and alpha, whatever
// the processor's byte order.
std::uint32_t rgba_pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace platform
