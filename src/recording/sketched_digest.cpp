/*
 * Condenses a list of part digests into one digest and a small sketch, and uses that for a screen
 * picture. The digest decides whether two readings are equal; the sketches only help to name the
 * parts that differ.
 */
#include "recording/sketched_digest.h"

#include <algorithm>
#include <array>

namespace platform {

Sketched sketched(std::span<const std::uint64_t> part_digests) {
    Digest whole;
    Sketched result;
    for (std::size_t i = 0; i < part_digests.size(); ++i) {
        whole.add_value(part_digests[i]);
        // A digest ending in binary 10 at part 3 adds 2 << 6, or 128. Part 16 would need a shift
        // by 32, the sketch's full width, hence the limit of 16 parts.
        result.sketch |= static_cast<std::uint32_t>(part_digests[i] & 3) << (2 * i);
    }
    result.digest = whole.value();
    return result;
}

// A changed part whose low two bits happen to agree is not listed, so an empty list does not prove
// two readings equal.
std::vector<int> differing_parts(std::uint32_t sketch, std::uint32_t other) {
    std::vector<int> parts;
    for (int part = 0; part < 16; ++part)
        if (((sketch ^ other) >> (2 * part)) & 3) parts.push_back(part);
    return parts;
}

Sketched digest_of(const Picture& picture) {
    std::array<std::uint64_t, screen_bands + 2> parts;
    constexpr std::size_t band_pixels = screen_band_pixel_rows * screen_width;
    constexpr std::size_t band_cells = screen_band_text_rows * text_columns;
    for (std::size_t band = 0; band < screen_bands; ++band) {
        Digest digest;
        // The last band may be short: with 200 pixel rows, band 12 starts at row 192 and takes the
        // 8 that remain.
        const std::size_t pixels =
            std::min(band_pixels, picture.pixels.size() - band * band_pixels);
        digest.add(picture.pixels.data() + band * band_pixels, pixels);
        const std::size_t cells = std::min(band_cells, picture.text.size() - band * band_cells);
        digest.add(picture.text.data() + band * band_cells, cells);
        parts[band] = digest.value();
    }
    std::array<std::uint8_t, 3 * 256> components;
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
        components[3 * i] = picture.palette[i].red;
        components[3 * i + 1] = picture.palette[i].green;
        components[3 * i + 2] = picture.palette[i].blue;
    }
    parts[screen_bands] = digest_of(components);
    Digest mode;
    mode.add_value(static_cast<std::uint64_t>(picture.mode));
    parts[screen_bands + 1] = mode.value();
    return sketched(parts);
}

}  // namespace platform
