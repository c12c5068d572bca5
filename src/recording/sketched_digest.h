#pragma once
// The digests a checkpoint keeps in parts: of the screen memory in bands, and of anything in at
// most 16 parts, with a sketch that tells in which parts two readings differ.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/digest.h"
#include "platform/screen.h"

namespace platform {

// A digest of something in parts: the digest of the parts' digests (each as 8 bytes, in
// order), and a sketch holding the low two bits of each part's digest, part i at bit 2i, so
// that two readings that differ can say in which parts.
struct Sketched {
    std::uint64_t digest = 0;
    std::uint32_t sketch = 0;
};
Sketched sketched(std::span<const std::uint64_t> part_digests);
// The parts of at most 16 whose sketches differ, in order.
std::vector<int> differing_parts(std::uint32_t sketch, std::uint32_t other);

// The screen memory in 15 parts: 13 bands of rows (band b: pixel rows 16b to 16b + 15 and text
// rows 2b and 2b + 1), then the palette, then the mode.
inline constexpr int screen_bands = 13;
inline constexpr int screen_band_pixel_rows = 16;
inline constexpr int screen_band_text_rows = 2;
Sketched digest_of(const Picture& picture);

}  // namespace platform
