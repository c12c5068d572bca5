#pragma once
// Every frame the screen shows, as numbered indexed PNG files at a steady rate of the
// machine's clock (000000.png, 000001.png, ...), for making a clip of a run. Every picture is
// 640 x 400: the graphics modes' pixels are doubled, text mode is drawn in the 8 x 16 font.
//
// It sits between the machine and another tap (a recording or a replay), which it passes
// every call on to.

#include <cstdint>
#include <filesystem>

#include "platform/run_tap.h"

namespace platform {

class FrameWriter : public TapInFront {
  public:
    static constexpr int frames_per_second = 50;

    FrameWriter(std::filesystem::path directory, RunTap* inner);

    // Whether every frame so far was written.
    bool ok() const { return ok_; }
    std::uint64_t written() const { return next_frame_; }

    void after_point(Machine& machine, PointKind kind) override;
    void ended(Machine& machine, std::optional<int> status) override;
    // It sees every poll point: none is passed over.
    std::uint64_t points_to_pass_over() const override { return 0; }

  private:
    // Writes the frames due before this time: the screen as it is now has been shown since.
    void write_frames_before(Machine& machine, std::int64_t time);

    std::filesystem::path directory_;
    std::uint64_t next_frame_ = 0;
    bool ok_ = true;
};

}  // namespace platform
