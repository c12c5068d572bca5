#pragma once
// How fast the game time of the window and of the page runs against the computer's clock: at
// the sound device's pace. A sound device's clock differs from the computer's by a little (a
// fraction of a per cent); the game follows it, so that what the game sounds at a game time is
// placed at the sample that time maps to, exactly, however long the game runs, without the sound
// falling behind or running ahead. Without a sound device the rate stays 1.

#include <cstdint>
#include <mutex>

namespace platform {

class GamePace {
  public:
    // The game time at a time of the computer's clock (both in nanoseconds), and back.
    std::int64_t game_time(std::int64_t clock_time) const;
    std::int64_t clock_time(std::int64_t game_time) const;
    // From `clock_time` on, game time runs `rate` times as fast as the clock; it stays
    // continuous.
    void set_rate(double rate, std::int64_t clock_time);
    double rate() const;

  private:
    mutable std::mutex lock_;
    std::int64_t clock_anchor_ = 0;
    std::int64_t game_anchor_ = 0;
    double rate_ = 1;
};

}  // namespace platform
