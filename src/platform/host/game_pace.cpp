/*
 * Converts between clock and game time along a straight line through a pair of anchors, with a
 * mutex keeping anchors and rate consistent between threads.
 */
#include "platform/host/game_pace.h"

#include <cmath>

namespace platform {

namespace {

std::int64_t scaled(std::int64_t length, double rate) {
    return static_cast<std::int64_t>(std::llround(static_cast<double>(length) * rate));
}

}  // namespace

std::int64_t GamePace::game_time(std::int64_t clock_time) const {
    std::lock_guard guard(lock_);
    return game_anchor_ + scaled(clock_time - clock_anchor_, rate_);
}

std::int64_t GamePace::clock_time(std::int64_t game_time) const {
    std::lock_guard guard(lock_);
    return clock_anchor_ + scaled(game_time - game_anchor_, 1 / rate_);
}

void GamePace::set_rate(double rate, std::int64_t clock_time) {
    std::lock_guard guard(lock_);
    // Moves the anchor at the old rate first, so game time at `clock_time` is the same before and
    // after the change.
    game_anchor_ += scaled(clock_time - clock_anchor_, rate_);
    clock_anchor_ = clock_time;
    rate_ = rate;
}

double GamePace::rate() const {
    std::lock_guard guard(lock_);
    return rate_;
}

}  // namespace platform
