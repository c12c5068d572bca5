/*
 * Feeds 32-bit values to a running digest in little-endian order, and digests a whole block in one
 * call with the same result as adding it piecemeal.
 */
#include "platform/digest.h"

namespace platform {

void Digest::add_words(std::span<const std::int32_t> values) {
    if constexpr (std::endian::native == std::endian::little) {
        add(values.data(), values.size_bytes());
    } else {
        for (const std::int32_t value : values) {
            const std::uint32_t bytes = __builtin_bswap32(static_cast<std::uint32_t>(value));
            add(&bytes, sizeof bytes);
        }
    }
}

std::uint64_t digest_of(std::span<const std::uint8_t> bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

}  // namespace platform
