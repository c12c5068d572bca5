/*
 * Scales a picture in two passes: each source row is stretched to the output's width, then every
 * output row to be written is copied from one stretched row or blended from two. Tables of taps,
 * rebuilt only when a size changes, name the two source pixels behind an output pixel and their
 * proportion. The stretched rows and a copy of the last picture also stay between calls, so a call
 * for changes only handles just the rows that differ. That relies on the output still holding what
 * earlier calls wrote.
 */
#include "platform/sdl/crisp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sdl/picture_layout.h"

namespace platform {

namespace {

// Red and blue share one multiplication: the weights add up to 256, so a channel's sum is at most
// 255 * 256 and cannot spill into its neighbour. With weight 64, channels of 200 and 100 give (200
// * 192 + 100 * 64) >> 8 = 175. Alpha is set opaque, not blended.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t red_blue =
        (((a & 0x00FF00FF) * keep + (b & 0x00FF00FF) * weight) >> 8) & 0x00FF00FF;
    const std::uint32_t green =
        (((a & 0x0000FF00) * keep + (b & 0x0000FF00) * weight) >> 8) & 0x0000FF00;
    return 0xFF000000 | red_blue | green;
}

// Two rows blended byte by byte: a loop the processor's vector unit takes whole.
void blend_rows(const std::uint8_t* __restrict first, const std::uint8_t* __restrict second,
                std::uint8_t* __restrict out, int bytes, std::uint32_t weight) {
    const auto w = static_cast<std::uint16_t>(weight);
    const auto keep = static_cast<std::uint16_t>(256 - weight);
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>((first[i] * keep + second[i] * w) >> 8);
}

}  // namespace

std::vector<CrispScaler::Tap> CrispScaler::taps(int source, int scale, int out) {
    std::vector<Tap> result(static_cast<std::size_t>(out));
    const int enlarged = source * scale;
    const double step = static_cast<double>(enlarged) / out;
    // With 320 pixels enlarged by 3 for 800, the step is 1.2. Output 0 samples at 0.1, between
    // enlarged pixels 0 and 1, both from source pixel 0: a copy. Output 2 samples at 2.5, between
    // 2 and 3, from source pixels 0 and 1: weight 128.
    for (int o = 0; o < out; ++o) {
        // The smooth scaling's sample point, in pixels of the enlarged picture.
        const double at = std::clamp((o + 0.5) * step - 0.5, 0.0, enlarged - 1.0);
        const int left = static_cast<int>(at);
        const int right = std::min(left + 1, enlarged - 1);
        const double fraction = at - left;
        Tap& tap = result[static_cast<std::size_t>(o)];
        tap.first = left / scale;
        tap.second = right / scale;
        tap.weight =
            tap.first == tap.second ? 0 : static_cast<std::uint32_t>(std::lround(fraction * 256));
    }
    return result;
}

std::pair<int, int> CrispScaler::scale(const std::uint32_t* picture, int width, int height,
                                       std::uint32_t* out, int out_width, int out_height,
                                       int out_pitch, bool only_changes) {
    if (width <= 0 || height <= 0 || out_width <= 0 || out_height <= 0) return {0, 0};
    if (width != width_ || height != height_ || out_width != out_width_ ||
        out_height != out_height_) {
        const int multiple = crisp_scale(Rectangle{0, 0, out_width, out_height}, width, height);
        // A whole multiple in both directions (integer scaling) is a plain copy of each pixel.
        const bool whole = out_width % width == 0 && out_height % height == 0;
        // With a whole multiple the step is exactly 1, so the samples fall on enlarged pixels and
        // every weight is 0.
        columns_ = taps(width, whole ? out_width / width : multiple, out_width);
        rows_ = taps(height, whole ? out_height / height : multiple, out_height);
        width_ = width;
        height_ = height;
        out_width_ = out_width;
        out_height_ = out_height;
        stretched_rows_.resize(static_cast<std::size_t>(height) * out_width);
        // The kept rows belong to the old sizes, so there is nothing valid to compare with and
        // this call must draw everything.
        previous_.clear();
        only_changes = false;
    }
    const auto row_bytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    changed_.assign(static_cast<std::size_t>(height), true);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = picture + static_cast<std::ptrdiff_t>(y) * width;
        if (only_changes &&
            std::memcmp(row, &previous_[static_cast<std::size_t>(y) * width], row_bytes) == 0) {
            // Its stretched row from an earlier call still holds, and a neighbouring row that did
            // change may be blended with it.
            changed_[static_cast<std::size_t>(y)] = false;
            continue;
        }
        std::uint32_t* stretched = &stretched_rows_[static_cast<std::size_t>(y) * out_width];
        for (int x = 0; x < out_width; ++x) {
            const Tap& tap = columns_[static_cast<std::size_t>(x)];
            stretched[x] =
                tap.weight ? blend(row[tap.first], row[tap.second], tap.weight) : row[tap.first];
        }
    }
    // Kept after whole draws too, so that the next call for changes has something to compare with.
    previous_.assign(picture, picture + static_cast<std::ptrdiff_t>(width) * height);

    int first_written = out_height, end_written = 0;
    for (int y = 0; y < out_height; ++y) {
        const Tap& tap = rows_[static_cast<std::size_t>(y)];
        // A row at a seam depends on two source rows and may be skipped only if neither changed.
        if (!changed_[static_cast<std::size_t>(tap.first)] &&
            !changed_[static_cast<std::size_t>(tap.second)])
            continue;
        first_written = std::min(first_written, y);
        end_written = y + 1;
        const std::uint32_t* first =
            &stretched_rows_[static_cast<std::size_t>(tap.first) * out_width];
        std::uint32_t* target = out + static_cast<std::ptrdiff_t>(y) * out_pitch;
        if (tap.weight == 0) {
            std::memcpy(target, first, static_cast<std::size_t>(out_width) * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* second =
            &stretched_rows_[static_cast<std::size_t>(tap.second) * out_width];
        blend_rows(reinterpret_cast<const std::uint8_t*>(first),
                   reinterpret_cast<const std::uint8_t*>(second),
                   reinterpret_cast<std::uint8_t*>(target), out_width * 4, tap.weight);
    }
    // A half-open range of rows, which may include unchanged ones in between; with nothing
    // written, the minimum turns out_height and 0 into an empty {0, 0}.
    return {std::min(first_written, end_written), end_written};
}

}  // namespace platform
