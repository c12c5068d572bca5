#pragma once
// The game's clock in the browser. It moves only by delays: each delay ends at the previous
// deadline plus its length, so that however late the page wakes the game up, the frames and
// notes keep their lengths on average and nothing drifts. When the game has fallen far behind
// (the page was busy, or hidden) or has waited for a key, it gives up the lost time instead of
// hurrying through it: the delay then ends at now plus its length.

#include <algorithm>
#include <cstdint>

namespace platform {

class DeadlineClock {
  public:
    // How far the game may fall behind its clock and still catch up.
    static constexpr std::int64_t longest_lag = 50'000'000;

    // The end of a delay of `length` nanoseconds that starts at `now`.
    std::int64_t next_deadline(std::int64_t length, std::int64_t now) {
        if (now - time_ > longest_lag) time_ = now;
        time_ += length;
        return time_;
    }
    // The game's time at `now`: the last deadline while the game keeps up with it, else now.
    std::int64_t time(std::int64_t now) const { return now - time_ > longest_lag ? now : time_; }
    // After a wait for a key the game's time is now.
    void catch_up(std::int64_t now) { time_ = std::max(time_, now); }

  private:
    std::int64_t time_ = 0;
};

}  // namespace platform
