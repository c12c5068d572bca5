#pragma once
// Crisp scaling done by the processor, for renderers without a graphics card: exactly what
// enlarging the picture by a whole multiple, pixel for pixel, and then scaling it smoothly down
// to its place gives, computed in one pass. Most output rows and columns fall inside one
// enlarged pixel and are plain copies; only those at the seams blend two.

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

class CrispScaler {
  public:
    // What a call wrote: output rows [first_row, end_row), columns [first_column, end_column).
    struct Area {
        int first_row = 0, end_row = 0, first_column = 0, end_column = 0;
        bool empty() const { return end_row <= first_row || end_column <= first_column; }
    };

    // Pixels are 0xAARRGGBB; the picture's rows without padding, the output's `out_pitch`
    // pixels apart. With `only_changes`, the output is taken to hold the previous result, and
    // only the output pixels that a changed picture pixel reaches are written. Returns the
    // area written.
    Area scale(const std::uint32_t* picture, int width, int height, std::uint32_t* out,
               int out_width, int out_height, int out_pitch, bool only_changes = false);

  private:
    struct Tap {
        int first, second;     // source pixels
        std::uint32_t weight;  // of the second, 0..256
    };
    static std::vector<Tap> taps(int source, int scale, int out);

    int width_ = 0, height_ = 0, out_width_ = 0, out_height_ = 0;
    std::vector<Tap> columns_, rows_;
    std::vector<std::uint32_t> stretched_rows_;  // each picture row at the output's width
    std::vector<std::uint32_t> previous_;        // the picture of the last call
    // By picture row, in this call: the runs of output columns that its changes reach,
    // [first, end), in order and apart; none when the row is unchanged.
    using Runs = std::vector<std::pair<int, int>>;
    std::vector<Runs> changed_;
    Runs merged_;
    // By picture column: the output columns that it reaches, [first, end).
    std::vector<std::pair<int, int>> reach_;
};

}  // namespace platform
