#pragma once
// What a viewer may change while a replay plays on a machine that shows it, and what the replay
// tells the viewer back. Every field is safe to set and read from any thread: the viewer is the
// window's thread or the page's controls, the replay runs on the game's.

#include <atomic>
#include <cstdint>
#include <limits>

namespace platform {

struct ReplayIndex;

// A watched replay plays 2^step times as fast as it was recorded: from 1/4x to 16x.
inline constexpr int slowest_replay_step = -2;
inline constexpr int fastest_replay_step = 4;

// How much of the recording's time passes in `real` nanoseconds at that pace.
constexpr std::int64_t at_replay_pace(std::int64_t real, int step) {
    return step >= 0 ? real << step : real >> -step;
}
// How long `recorded` nanoseconds of the recording take at that pace (rounded up; at most as
// long as the clock can count).
constexpr std::int64_t in_real_time(std::int64_t recorded, int step) {
    if (step >= 0) {
        const std::int64_t whole = recorded >> step;
        return whole + (recorded - (whole << step) > 0 ? 1 : 0);
    }
    constexpr std::int64_t longest = std::numeric_limits<std::int64_t>::max();
    return recorded > longest >> -step ? longest : recorded << -step;
}

struct ReplayControls {
    // The viewer's side.
    std::atomic<bool> paused{false};
    std::atomic<int> speed_step{0};
    // A seek asked for: the game time to go to, in nanoseconds; -1 while none waits.
    std::atomic<std::int64_t> seek_to{-1};

    // The replay's side. The game time it has reached (while it seeks, the target).
    std::atomic<std::int64_t> position{0};
    std::atomic<bool> seeking{false};
    // At the recording's end, or stopped where it went out of step: the replay waits for a
    // seek, or for the viewer to leave.
    std::atomic<bool> ended{false};
    std::atomic<bool> out_of_step{false};  // the replay went out of step (and ends there)
    // The waves, the game overs and the keys of the whole replay, once it has been read
    // through; it lives as long as the replay.
    std::atomic<const ReplayIndex*> index{nullptr};
};

}  // namespace platform
