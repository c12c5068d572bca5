#pragma once
// Crisp scaling done by the processor, for renderers without a graphics card: exactly what
// enlarging the picture by a whole multiple, pixel for pixel, and then scaling it smoothly down
// to its place gives, computed in one pass. Most output rows and columns fall inside one
// enlarged pixel and are plain copies; only those at the seams blend two.

#include <array>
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
    // The same for a picture of palette indices, each coloured by `palette` (256 colours): the
    // changes are found among the indices, a quarter of the bytes, and only the changed pixels
    // are coloured. Another palette than last time changes every pixel.
    Area scale(const std::uint8_t* picture, const std::uint32_t* palette, int width, int height,
               std::uint32_t* out, int out_width, int out_height, int out_pitch,
               bool only_changes = false);
    // The last picture again, whole, at this output size (after a resize or an exposure).
    Area redraw(std::uint32_t* out, int out_width, int out_height, int out_pitch);
    // What the last call wrote as at most `most` rectangles (in output pixels): fewer pixels
    // than its whole area where the changes lie apart, for whoever sends them on.
    std::vector<Area> written_bands(int most) const;

  private:
    struct Tap {
        int first, second;     // source pixels
        std::uint32_t weight;  // of the second, 0..256
    };
    enum class Kind : std::uint8_t { none, colours, indices };
    using Palette = std::array<std::uint32_t, 256>;
    static std::vector<Tap> taps(int source, int scale, int out);

    // Makes the taps for these sizes; false when they are new (nothing kept counts then).
    bool fit(int width, int height, int out_width, int out_height);
    // Notes in `changed_` the runs of output columns that each row's changes reach (every
    // row whole without `only_changes`), and keeps the picture for next time.
    template <typename Pixel>
    void find_changes(const Pixel* picture, std::vector<Pixel>& kept, bool only_changes);
    // Each changed run of the kept picture at the output's width, then the output rows.
    void stretch_changes();
    Area write_rows(std::uint32_t* out, int out_pitch);

    Kind kind_ = Kind::none;
    int width_ = 0, height_ = 0, out_width_ = 0, out_height_ = 0;
    std::vector<Tap> columns_, rows_;
    std::vector<std::uint32_t> stretched_rows_;  // each picture row at the output's width
    // The picture of the last call: its colours, or its indices and palette.
    std::vector<std::uint32_t> colours_;
    std::vector<std::uint8_t> indices_;
    Palette palette_{};
    // By picture row, in this call: the runs of output columns that its changes reach,
    // [first, end), in order and apart; none when the row is unchanged.
    using Runs = std::vector<std::pair<int, int>>;
    std::vector<Runs> changed_;
    Runs merged_;
    // By output row, in the last call: the columns written, [first, end); none if first >= end.
    std::vector<std::pair<int, int>> written_;
    // By picture column: the output columns that it reaches, [first, end).
    std::vector<std::pair<int, int>> reach_;
};

}  // namespace platform
