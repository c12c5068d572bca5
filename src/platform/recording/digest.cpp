/*
 * Computes a 64-bit digest of a stream of bytes. Input is cut into 32-byte blocks, whose four
 * 8-byte words each stir one of four lanes; bytes that do not fill a block wait in `pending_` for
 * the next `add`. `value` folds the lanes, the total length and the waiting bytes into one number.
 * How the input is split among calls makes no difference, but its order does.
 */
#include "platform/recording/digest.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ULL;

// `bits` must be 1 to 63: with 0 the right shift would be by 64, which is undefined.
constexpr std::uint64_t rotate(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

// Little-endian, whatever the processor's order.
std::uint64_t word_at(const std::uint8_t* bytes) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, because the bytes may lie at any alignment.
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

constexpr std::uint64_t mix(std::uint64_t lane, std::uint64_t word) {
    return rotate(lane + word * prime2, 31) * prime1;
}

// Spreads each input bit over the whole result. Every step can be undone (a shifted xor, a product
// with an odd number), so different inputs stay different.
constexpr std::uint64_t avalanche(std::uint64_t value) {
    value ^= value >> 33;
    value *= prime2;
    value ^= value >> 29;
    value *= prime3;
    value ^= value >> 32;
    return value;
}

}  // namespace

Digest::Digest(std::uint64_t seed)
    : lanes_{seed + prime1 + prime2, seed + prime2, seed, seed - prime1} {}

void Digest::block(const std::uint8_t* bytes) {
    for (int lane = 0; lane < 4; ++lane)
        lanes_[lane] = mix(lanes_[lane], word_at(bytes + 8 * lane));
}

void Digest::add(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    total_ += count;
    // Bytes left from earlier calls go first, to keep the stream in order. With 10 waiting and 30
    // added, 22 complete the block and 8 are left to wait.
    if (pending_count_ > 0) {
        const std::size_t taken = std::min(count, sizeof pending_ - pending_count_);
        std::memcpy(pending_ + pending_count_, bytes, taken);
        pending_count_ += taken;
        bytes += taken;
        count -= taken;
        if (pending_count_ < sizeof pending_) return;
        block(pending_);
        pending_count_ = 0;
    }
    // The lanes in locals: the bytes may alias anything, so the compiler would otherwise keep
    // storing and reloading them.
    std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
    for (; count >= sizeof pending_; bytes += sizeof pending_, count -= sizeof pending_) {
        a = mix(a, word_at(bytes));
        b = mix(b, word_at(bytes + 8));
        c = mix(c, word_at(bytes + 16));
        d = mix(d, word_at(bytes + 24));
    }
    lanes_[0] = a;
    lanes_[1] = b;
    lanes_[2] = c;
    lanes_[3] = d;
    // Fewer than 32 bytes remain here, so they fit, and `pending_` is never left full between
    // calls.
    std::memcpy(pending_, bytes, count);
    pending_count_ = count;
}

void Digest::add_value(std::uint64_t value) {
    std::uint8_t bytes[8];
    // Taken out by shifting, low byte first, so the processor's byte order has no part in it:
    // 0x0102 gives 02, 01 and six zeros.
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
    add(bytes, sizeof bytes);
}

// Works on a copy of the lanes and changes nothing, so more bytes may be added afterwards.
std::uint64_t Digest::value() const {
    std::uint64_t result =
        rotate(lanes_[0], 1) + rotate(lanes_[1], 7) + rotate(lanes_[2], 12) + rotate(lanes_[3], 18);
    for (const std::uint64_t lane : lanes_)
        result = (result ^ mix(0, lane)) * prime1 + prime3;
    result += total_;
    std::size_t i = 0;
    // Whole words first, then single bytes: 13 waiting bytes make one word and five bytes.
    for (; i + 8 <= pending_count_; i += 8)
        result = rotate(result ^ mix(0, word_at(pending_ + i)), 27) * prime1 + prime3;
    for (; i < pending_count_; ++i)
        result = rotate(result ^ (pending_[i] * prime3), 11) * prime1;
    return avalanche(result);
}

std::uint64_t digest_of(std::span<const std::uint8_t> bytes) {
    Digest digest;
    digest.add(bytes);
    return digest.value();
}

std::uint64_t digest_of(const Picture& picture) {
    Digest digest;
    digest.add_value(static_cast<std::uint64_t>(picture.mode));
    digest.add(picture.pixels);
    // The components are laid out one by one, so the digest does not depend on how `Rgb` sits in
    // memory.
    std::array<std::uint8_t, 3 * 256> components;
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
        components[3 * i] = picture.palette[i].red;
        components[3 * i + 1] = picture.palette[i].green;
        components[3 * i + 2] = picture.palette[i].blue;
    }
    digest.add(components);
    digest.add(picture.text);
    return digest.value();
}

}  // namespace platform
