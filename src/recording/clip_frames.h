#pragma once
// The frames of a stretch of a run, at a steady rate of the machine's clock: frame k shows the
// screen as it is at the stretch's start plus k frames (as a screenshot at that time shows it),
// for a video of the stretch. Each is handed to a sink as the run passes it.
//
// It sits between the machine and another tap (a replay), which it passes every call on to.

#include <cstdint>
#include <functional>

#include "platform/run_tap.h"
#include "platform/screen.h"

namespace platform {

class ClipFrames : public TapInFront {
  public:
    static constexpr int frames_per_second = 50;
    static constexpr std::int64_t frame_length = 1'000'000'000 / frames_per_second;
    // Takes the next frame, the screen as it is; false to stop the run (the frames can go
    // nowhere).
    using Sink = std::function<bool(const Screen& screen)>;

    // `count` frames from the machine's time `start` (nanoseconds) on.
    ClipFrames(std::int64_t start, std::uint64_t count, Sink sink, RunTap* inner);

    std::uint64_t given() const { return next_frame_; }

    void after_point(Machine& machine, PointKind kind) override;
    void ended(Machine& machine, std::optional<int> status) override;
    // It sees every poll point: none is passed over.
    std::uint64_t points_to_pass_over() const override { return 0; }

  private:
    // Gives the frames due before this time: the screen as it is now has been shown since.
    void give_frames_before(Machine& machine, std::int64_t time);

    std::int64_t start_;
    std::uint64_t count_;
    Sink sink_;
    std::uint64_t next_frame_ = 0;
};

}  // namespace platform
