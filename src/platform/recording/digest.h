#pragma once
// A 64-bit digest of bytes, the same on every platform: XXH3 (64 bits, seed 0) of the xxHash
// library, so that any program with that library can check a recording. Checkpoints compare
// the game's state and screen through it, and a recording's trailer guards the file against
// damage. Values are added in a fixed byte order (little-endian), never as memory's bytes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "platform/screen.h"

namespace platform {

class Digest {
  public:
    Digest() { XXH3_64bits_reset(&state_); }

    void add(const void* bytes, std::size_t count) {
        if (count > 0) XXH3_64bits_update(&state_, bytes, count);
    }
    void add(std::span<const std::uint8_t> bytes) { add(bytes.data(), bytes.size()); }
    // A value as its eight little-endian bytes.
    void add_value(std::uint64_t value) {
        if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
        add(&value, sizeof value);
    }
    // 32-bit values, each as its four little-endian bytes.
    void add_words(std::span<const std::int32_t> values);
    std::uint64_t value() const { return XXH3_64bits_digest(&state_); }

  private:
    XXH3_state_t state_;
};

std::uint64_t digest_of(std::span<const std::uint8_t> bytes);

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
