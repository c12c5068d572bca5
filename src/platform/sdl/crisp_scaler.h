#pragma once
// Crisp scaling done by the processor, for renderers without a graphics card: exactly what
// enlarging the picture by a whole multiple, pixel for pixel, and then scaling it smoothly down
// to its place gives, computed in one pass. Most output rows and columns fall inside one
// enlarged pixel and are plain copies; only those at the seams blend two.

#include <cstdint>
#include <vector>

namespace platform {

class CrispScaler {
  public:
    // Pixels are 0xAARRGGBB; the picture's rows without padding, the output's `out_pitch`
    // pixels apart.
    void scale(const std::uint32_t* picture, int width, int height, std::uint32_t* out,
               int out_width, int out_height, int out_pitch);

  private:
    struct Tap {
        int first, second;     // source pixels
        std::uint32_t weight;  // of the second, 0..256
    };
    static std::vector<Tap> taps(int source, int scale, int out);

    int width_ = 0, height_ = 0, out_width_ = 0, out_height_ = 0;
    std::vector<Tap> columns_, rows_;
    std::vector<std::uint32_t> stretched_rows_;  // each picture row at the output's width
};

}  // namespace platform
