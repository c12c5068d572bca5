#pragma once
// A fast 64-bit digest of bytes, the same on every platform: checkpoints compare the game's
// state and screen through it, and a recording's trailer guards the file against damage.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/screen.h"

namespace platform {

class Digest {
  public:
    explicit Digest(std::uint64_t seed = 0);

    void add(const void* bytes, std::size_t count);
    void add(std::span<const std::uint8_t> bytes) { add(bytes.data(), bytes.size()); }
    void add_value(std::uint64_t value);
    std::uint64_t value() const;

  private:
    void block(const std::uint8_t* bytes);

    std::uint64_t lanes_[4];
    std::uint8_t pending_[32];
    std::size_t pending_count_ = 0;
    std::uint64_t total_ = 0;
};

std::uint64_t digest_of(std::span<const std::uint8_t> bytes);
// What the screen memory holds: the mode, every pixel, the palette and the text cells.
std::uint64_t digest_of(const Picture& picture);

}  // namespace platform
