#pragma once
// The game clock of the window and of the page. As on the virtual machine it moves only by
// delays: each delay ends at the previous deadline plus its exact length, whatever moment the
// game thread actually woke at, so late wake-ups never add up: after one, the next delays are
// shorter and the game catches up. Only when the game has fallen further behind than a stall
// explains (it worked long, or waited for a key) do the deadlines start again from the present.

#include <cstdint>

namespace platform {

class DeadlineClock {
  public:
    // How far behind the present the game clock may be before it starts again from it.
    static constexpr std::int64_t greatest_lag = 50'000'000;

    // A delay of `length` begun at game time `now`: the game time it ends at.
    std::int64_t begin_delay(std::int64_t length, std::int64_t now) {
        catch_up(now);
        deadline_ += length;
        return deadline_;
    }
    // The game clock's reading for something that happens at game time `now` (a tone).
    std::int64_t stamp(std::int64_t now) {
        catch_up(now);
        return deadline_;
    }
    std::int64_t time() const { return deadline_; }
    // The deadlines start again from `now` (after a stretch of the run that took no time).
    void start_again(std::int64_t now) { deadline_ = now; }
    // How many times the game fell behind and the deadlines started again.
    std::int64_t restarts() const { return restarts_; }

  private:
    void catch_up(std::int64_t now) {
        if (now - deadline_ <= greatest_lag) return;
        deadline_ = now;
        ++restarts_;
    }

    std::int64_t deadline_ = 0;
    std::int64_t restarts_ = 0;
};

}  // namespace platform
