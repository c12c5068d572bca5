#pragma once
// A 64-bit digest of bytes, the same on every platform: XXH3 (64 bits, seed 0) of the xxHash
// library, so that any program with that library can check a recording. The machine's loop
// watch tells a loop that repeats itself by it; recordings compare the game's state and screen
// through it, and a recording's trailer guards the file against damage. Values are added in a
// fixed byte order (little-endian), never as memory's bytes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#define XXH_INLINE_ALL
#include <xxhash.h>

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

}  // namespace platform
