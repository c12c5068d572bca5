#pragma once
// Lets a test's thread wait until the game reaches a state: the condition is checked on the
// game's own thread at each of its poll points and delays, so that the test reads nothing the
// game writes, and the wait ends as soon as the game is there, however busy the computer.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/run_tap.h"

class GameWatch : public platform::RunTap {
  public:
    // Whether `condition` held at a point of the game's within `patience`; false also once the
    // run has ended.
    bool wait_until(std::function<bool()> condition,
                    std::chrono::seconds patience = std::chrono::seconds(30));

    // Whether the run ended within `patience`; whether it has.
    bool wait_for_end(std::chrono::seconds patience);
    bool has_ended();

    std::int64_t before_point(platform::Machine& machine, platform::PointKind kind,
                              std::int64_t nanoseconds) override;
    void ended(platform::Machine& machine, std::optional<int> status) override;

  private:
    void check();

    std::mutex lock_;
    std::condition_variable changed_;
    std::function<bool()> condition_;
    bool met_ = false;
    bool ended_ = false;
};
