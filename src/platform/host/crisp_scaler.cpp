/*
 * Scales a picture to an output size in two passes, columns first and then rows, each output pixel
 * taking one or two source pixels by a precomputed weight. Both `scale` calls run `fit`,
 * `find_changes`, `stretch_changes` and `write_rows` in that order: each step reads what the one
 * before left in `changed_` or `stretched_rows_`. `redraw` skips the comparison, marks every row
 * whole and works from the kept picture. `written_bands` reads the spans that the last
 * `write_rows` noted.
 */
#include "platform/host/crisp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/host/picture_layout.h"

namespace platform {

namespace {

// Red and blue share one multiplication: the weights add up to 256, so a channel's sum is at most
// 255 * 256 = 0xFF00 and cannot spill into its neighbour. Alpha is set opaque whatever the inputs
// hold.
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
    // The sum of both products is at most 255 * 256 = 65280, so 16 bits are enough for each byte.
    // Alpha is blended like the colours, and two alphas of 255 stay 255.
    const auto w = static_cast<std::uint16_t>(weight);
    const auto keep = static_cast<std::uint16_t>(256 - weight);
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>((first[i] * keep + second[i] * w) >> 8);
}

}  // namespace

// Each output pixel samples between two neighbouring enlarged pixels, and dividing by `scale`
// gives the source pixels they came from. With source 2, scale 2 and out 3 the sample points are
// 0.17, 1.5 and 2.83: a copy of pixel 0, an even blend (weight 128) of 0 and 1, and a copy of
// pixel 1.
std::vector<CrispScaler::Tap> CrispScaler::taps(int source, int scale, int out) {
    std::vector<Tap> result(static_cast<std::size_t>(out));
    const int enlarged = source * scale;
    const double step = static_cast<double>(enlarged) / out;
    for (int o = 0; o < out; ++o) {
        // The smooth scaling's sample point, in pixels of the enlarged picture.
        const double at = std::clamp((o + 0.5) * step - 0.5, 0.0, enlarged - 1.0);
        const int left = static_cast<int>(at);
        // At the far edge both neighbours are the last enlarged pixel, so `second` stays below
        // `source`.
        const int right = std::min(left + 1, enlarged - 1);
        const double fraction = at - left;
        Tap& tap = result[static_cast<std::size_t>(o)];
        tap.first = left / scale;
        tap.second = right / scale;
        // Rounding can give 256, which takes the second pixel entirely. Weight 0 is what the later
        // passes test for to copy instead of blending.
        tap.weight =
            tap.first == tap.second ? 0 : static_cast<std::uint32_t>(std::lround(fraction * 256));
    }
    return result;
}

// Sizes must be positive, since they are divided by here; the callers turn others away first.
bool CrispScaler::fit(int width, int height, int out_width, int out_height) {
    if (width == width_ && height == height_ && out_width == out_width_ &&
        out_height == out_height_)
        return true;
    // The multiple is rounded up, so the enlarged picture is at least as large as the output: 320
    // x 200 into 1000 x 750 gives 4.
    const int multiple = crisp_scale(Rectangle{0, 0, out_width, out_height}, width, height);
    // A whole multiple in both directions (integer scaling) is a plain copy of each pixel.
    const bool whole = out_width % width == 0 && out_height % height == 0;
    // With a whole multiple the step is 1 and each sample point falls exactly on an enlarged
    // pixel, so every weight is 0. The two directions may have different multiples.
    columns_ = taps(width, whole ? out_width / width : multiple, out_width);
    rows_ = taps(height, whole ? out_height / height : multiple, out_height);
    // Each range starts inverted, so the first output column found sets both ends. In the example
    // at `taps`, picture column 0 reaches [0, 2) and column 1 reaches [1, 3): they overlap at the
    // blended column.
    reach_.assign(static_cast<std::size_t>(width), {out_width, 0});
    for (int x = 0; x < out_width; ++x)
        for (const int column : {columns_[static_cast<std::size_t>(x)].first,
                                 columns_[static_cast<std::size_t>(x)].second}) {
            auto& [first, end] = reach_[static_cast<std::size_t>(column)];
            first = std::min(first, x);
            end = std::max(end, x + 1);
        }
    width_ = width;
    height_ = height;
    out_width_ = out_width;
    out_height_ = out_height;
    stretched_rows_.resize(static_cast<std::size_t>(height) * out_width);
    changed_.resize(static_cast<std::size_t>(height));
    return false;
}

// With `only_changes`, `kept` must hold the previous picture at the same size and in the same
// pixel type; both `scale` calls check this before passing it on.
template <typename Pixel>
void CrispScaler::find_changes(const Pixel* picture, std::vector<Pixel>& kept, bool only_changes) {
    const auto width = static_cast<std::size_t>(width_);
    const std::size_t row_bytes = width * sizeof(Pixel);
    kept.resize(width * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        const Pixel* row = picture + static_cast<std::size_t>(y) * width;
        Pixel* before = &kept[static_cast<std::size_t>(y) * width];
        Runs& runs = changed_[static_cast<std::size_t>(y)];
        runs.clear();
        if (!only_changes) {
            runs.emplace_back(0, out_width_);
            std::memcpy(before, row, row_bytes);
            continue;
        }
        // The row's empty list makes `stretch_changes` pass over it.
        if (std::memcmp(row, before, row_bytes) == 0) continue;
        // Runs of changed pixels, looked for eight at a time; a gap of less than eight
        // unchanged pixels is not worth a run of its own.
        constexpr int chunk = 8;
        int last_changed = -2 * chunk;
        for (int start = 0; start < width_; start += chunk) {
            const int stop = std::min(start + chunk, width_);
            // A whole chunk is compared in a few instructions, not a call.
            const bool same =
                stop - start == chunk
                    ? std::memcmp(row + start, before + start, chunk * sizeof(Pixel)) == 0
                    : std::equal(row + start, row + stop, before + start);
            if (same) continue;
            // The chunk is known to differ somewhere, so both loops stop inside it without a
            // bounds check.
            int first = start, last = stop - 1;
            while (row[first] == before[first])
                ++first;
            while (row[last] == before[last])
                --last;
            const int first_out = reach_[static_cast<std::size_t>(first)].first;
            const int end_out = reach_[static_cast<std::size_t>(last)].second;
            // A change at pixel 7 followed by one at 15 is 8 apart and extends the run; one at 16
            // is 9 apart and starts another.
            if (!runs.empty() && first - last_changed <= chunk)
                runs.back().second = std::max(runs.back().second, end_out);
            else
                runs.emplace_back(first_out, end_out);
            last_changed = last;
        }
        // Copied only once the whole row has been compared, as the comparison needs the old
        // pixels.
        std::memcpy(before, row, row_bytes);
    }
}

void CrispScaler::stretch_changes() {
    const auto width = static_cast<std::size_t>(width_);
    for (int y = 0; y < height_; ++y) {
        const Runs& runs = changed_[static_cast<std::size_t>(y)];
        // The stretched pixels of an unchanged row stay valid from earlier calls, and `write_rows`
        // may still blend them with a changed neighbour.
        if (runs.empty()) continue;
        std::uint32_t* stretched = &stretched_rows_[static_cast<std::size_t>(y) * out_width_];
        // The colour source is passed in as a function, so one loop serves both kinds of picture.
        // Indices become colours before blending, since a mean of two indices would mean nothing.
        const auto stretch = [&](auto colour) {
            for (const auto& [first, end] : runs)
                for (int x = first; x < end; ++x) {
                    const Tap& tap = columns_[static_cast<std::size_t>(x)];
                    stretched[x] = tap.weight
                                       ? blend(colour(tap.first), colour(tap.second), tap.weight)
                                       : colour(tap.first);
                }
        };
        if (kind_ == Kind::indices) {
            const std::uint8_t* row = &indices_[static_cast<std::size_t>(y) * width];
            stretch([&](int x) { return palette_[row[x]]; });
        } else {
            const std::uint32_t* row = &colours_[static_cast<std::size_t>(y) * width];
            stretch([&](int x) { return row[x]; });
        }
    }
}

CrispScaler::Area CrispScaler::scale(const std::uint32_t* picture, int width, int height,
                                     std::uint32_t* out, int out_width, int out_height,
                                     int out_pitch, bool only_changes) {
    if (width <= 0 || height <= 0 || out_width <= 0 || out_height <= 0) return {};
    // `fit` stands first so that it runs even when `only_changes` is false; otherwise the taps
    // could belong to other sizes. `kind_` is tested before it is overwritten, because a kept
    // picture of the other kind cannot be compared with.
    only_changes =
        fit(width, height, out_width, out_height) && only_changes && kind_ == Kind::colours;
    kind_ = Kind::colours;
    find_changes(picture, colours_, only_changes);
    stretch_changes();
    return write_rows(out, out_pitch);
}

CrispScaler::Area CrispScaler::scale(const std::uint8_t* picture, const std::uint32_t* palette,
                                     int width, int height, std::uint32_t* out, int out_width,
                                     int out_height, int out_pitch, bool only_changes) {
    if (width <= 0 || height <= 0 || out_width <= 0 || out_height <= 0) return {};
    // The palette is compared before the new one is copied over it: equal indices under another
    // palette are different colours.
    only_changes = fit(width, height, out_width, out_height) && only_changes &&
                   kind_ == Kind::indices && std::equal(palette_.begin(), palette_.end(), palette);
    kind_ = Kind::indices;
    std::copy(palette, palette + palette_.size(), palette_.begin());
    find_changes(picture, indices_, only_changes);
    stretch_changes();
    return write_rows(out, out_pitch);
}

CrispScaler::Area CrispScaler::redraw(std::uint32_t* out, int out_width, int out_height,
                                      int out_pitch) {
    if (kind_ == Kind::none || out_width <= 0 || out_height <= 0) return {};
    // The result does not matter here, as every row is marked whole just below.
    fit(width_, height_, out_width, out_height);
    for (Runs& runs : changed_)
        runs.assign(1, {0, out_width_});
    stretch_changes();
    return write_rows(out, out_pitch);
}

CrispScaler::Area CrispScaler::write_rows(std::uint32_t* out, int out_pitch) {
    // Starts inverted, so that the first written row sets every bound; an `end_row` still 0 at the
    // end means nothing was written.
    Area area{out_height_, 0, out_width_, 0};
    written_.assign(static_cast<std::size_t>(out_height_), {0, 0});
    int merged_first = -1, merged_second = -1;  // the picture rows `merged_` is made of
    for (int y = 0; y < out_height_; ++y) {
        const Tap& tap = rows_[static_cast<std::size_t>(y)];
        const Runs& a = changed_[static_cast<std::size_t>(tap.first)];
        const Runs& b = changed_[static_cast<std::size_t>(tap.second)];
        // An output row needs writing when either of its two picture rows changed, even if its
        // weight then favours the other.
        if (a.empty() && b.empty()) continue;
        if (tap.first != merged_first || tap.second != merged_second) {
            // The runs of both picture rows, in order and merged where they meet; the next
            // output rows from the same picture rows take them as they are.
            merged_first = tap.first;
            merged_second = tap.second;
            merged_.clear();
            // Both lists are already in order, as `std::merge` requires. When both taps name the
            // same row, its runs appear twice and the joining below folds them together.
            std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(merged_));
            std::size_t kept = 0;
            for (const auto& run : merged_) {
                // Touching runs join too: [0, 5) and [5, 9) become [0, 9). `kept` never passes the
                // run being read, so compacting in place is sound.
                if (kept > 0 && merged_[kept - 1].second >= run.first)
                    merged_[kept - 1].second = std::max(merged_[kept - 1].second, run.second);
                else
                    merged_[kept++] = run;
            }
            merged_.resize(kept);
        }
        // This span includes the gaps between runs, whose pixels are not written.
        written_[static_cast<std::size_t>(y)] = {merged_.front().first, merged_.back().second};
        area.first_row = std::min(area.first_row, y);
        area.end_row = y + 1;
        area.first_column = std::min(area.first_column, merged_.front().first);
        area.end_column = std::max(area.end_column, merged_.back().second);
        const std::uint32_t* first_row =
            &stretched_rows_[static_cast<std::size_t>(tap.first) * out_width_];
        const std::uint32_t* second_row =
            &stretched_rows_[static_cast<std::size_t>(tap.second) * out_width_];
        std::uint32_t* target_row = out + static_cast<std::ptrdiff_t>(y) * out_pitch;
        for (const auto& [left, right] : merged_) {
            const auto count = static_cast<std::size_t>(right - left);
            if (tap.weight == 0) {
                std::memcpy(target_row + left, first_row + left, count * sizeof(std::uint32_t));
                continue;
            }
            blend_rows(reinterpret_cast<const std::uint8_t*>(first_row + left),
                       reinterpret_cast<const std::uint8_t*>(second_row + left),
                       reinterpret_cast<std::uint8_t*>(target_row + left),
                       static_cast<int>(count) * 4, tap.weight);
        }
    }
    if (area.end_row == 0) return {};
    return area;
}

// With `most` at 0 or below, no bands are joined.
std::vector<CrispScaler::Area> CrispScaler::written_bands(int most) const {
    // The runs of written rows, each as its rectangle...
    std::vector<Area> bands;
    for (int y = 0; y < static_cast<int>(written_.size()); ++y) {
        const auto [first, end] = written_[static_cast<std::size_t>(y)];
        if (first >= end) continue;
        if (!bands.empty() && bands.back().end_row == y) {
            Area& band = bands.back();
            band.end_row = y + 1;
            band.first_column = std::min(band.first_column, first);
            band.end_column = std::max(band.end_column, end);
        } else {
            bands.push_back({y, y + 1, first, end});
        }
    }
    // ...then neighbours joined, those that add the fewest pixels first, until few are left.
    const auto pixels = [](const Area& a) {
        return static_cast<std::int64_t>(a.end_row - a.first_row) * (a.end_column - a.first_column);
    };
    const auto joined = [](const Area& a, const Area& b) {
        return Area{a.first_row, b.end_row, std::min(a.first_column, b.first_column),
                    std::max(a.end_column, b.end_column)};
    };
    while (most > 0 && static_cast<int>(bands.size()) > most) {
        std::size_t best = 0;
        std::int64_t least = -1;
        for (std::size_t i = 0; i + 1 < bands.size(); ++i) {
            // The cost is the pixels that neither band covers: two bands of one row and 10
            // columns, at rows 0 and 5, join into 60 pixels and add 40.
            const std::int64_t added =
                pixels(joined(bands[i], bands[i + 1])) - pixels(bands[i]) - pixels(bands[i + 1]);
            // Bands never share rows, so `added` is never negative and -1 can stand for no pair
            // yet.
            if (least < 0 || added < least) {
                least = added;
                best = i;
            }
        }
        // Joining only neighbours keeps the bands in row order and apart.
        bands[best] = joined(bands[best], bands[best + 1]);
        bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    return bands;
}

}  // namespace platform
