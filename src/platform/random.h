#pragma once
// The run-time's random generator: non-negative 31-bit numbers, the same sequence for the
// same seed on every platform.

#include <cstdint>

namespace platform {

class Random {
  public:
    static constexpr std::int32_t max = 0x7FFFFFFF;

    void seed(std::uint32_t seed) { state_ = seed; }
    std::int32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::int32_t>(state_ >> 33);
    }
    // Where the sequence stands: the same state gives the same numbers from here on.
    std::uint64_t state() const { return state_; }

  private:
    std::uint64_t state_ = 1;  // as if seeded with 1
};

}  // namespace platform
