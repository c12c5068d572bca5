#pragma once
// How late this computer wakes a sleeping thread, learnt as the game runs. A delay shorter than
// the margin (nearly every late wake-up seen lately) is too short to sleep and watches the
// clock instead: the speed detection counts delays of one unit against the calendar clock.

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {

class WakeUpLateness {
  public:
    static constexpr std::int64_t smallest_margin = 200'000;
    static constexpr std::int64_t largest_margin = 2'000'000;

    void note(std::int64_t late) {
        recent_[next_++ % recent_.size()] = std::max<std::int64_t>(late, 0);
        if (next_ % 32 == 0) update();
    }
    std::int64_t margin() const { return margin_; }

  private:
    void update() {
        std::array<std::int64_t, 128> sorted = recent_;
        const std::size_t seen = std::min<std::size_t>(next_, sorted.size());
        std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(seen));
        // The second latest of the last 128: what 99 in 100 wake-ups stay under.
        const std::int64_t usual = sorted[seen >= 2 ? seen - 2 : 0];
        margin_ = std::clamp(usual + 100'000, smallest_margin, largest_margin);
    }

    std::array<std::int64_t, 128> recent_{};
    std::size_t next_ = 0;
    std::int64_t margin_ = 1'000'000;
};

}  // namespace platform
