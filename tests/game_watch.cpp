/*
 * Passes a condition from the test's thread to the game's under one mutex: wait_until stores it,
 * check tries it at each point and at the end, and changed_ wakes the waiter.
 */
#include "game_watch.h"

bool GameWatch::wait_until(std::function<bool()> condition, std::chrono::seconds patience) {
    std::unique_lock guard(lock_);
    condition_ = std::move(condition);
    met_ = false;
    // A run that ends also wakes the wait, so met_ decides the answer.
    const bool met = changed_.wait_for(guard, patience, [this] { return met_ || ended_; }) && met_;
    condition_ = nullptr;
    return met;
}

bool GameWatch::wait_for_end(std::chrono::seconds patience) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, patience, [this] { return ended_; });
}

bool GameWatch::has_ended() {
    const std::lock_guard guard(lock_);
    return ended_;
}

std::int64_t GameWatch::before_point(platform::Machine&, platform::PointKind,
                                     std::int64_t nanoseconds) {
    check();
    return nanoseconds;
}

void GameWatch::ended(platform::Machine&, std::optional<int>) {
    // Comes before the guard, since check takes the same non-recursive mutex, and before ended_,
    // so a condition met at the very end counts.
    check();
    const std::lock_guard guard(lock_);
    ended_ = true;
    changed_.notify_all();
}

void GameWatch::check() {
    const std::lock_guard guard(lock_);
    if (condition_ && !met_ && condition_()) {
        met_ = true;
        changed_.notify_all();
    }
}
