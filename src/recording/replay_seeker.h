#pragma once
// In front of a replay that a viewer watches on a machine that shows it (the window, the page):
// at each point it sets how the machine presents the run (heard at the recorded pace; seen and
// not heard while paused or at another pace; unseen while a seek passes over the run), and it
// takes the viewer's seeks.
//
// A seek forward passes over the run from where it is; a seek back cannot take the program's
// stack back, so the run is stopped and the program must start again from its beginning, on
// the same machine, and pass over the run to the target (`restart_at`). Passing over takes no
// real time: the machine's delays and the replay's waits are skipped, nothing is shown or heard.
// It ends at the point whose span on the timeline holds the target, so that what is shown then
// is what the simulator shows at that time; from there the replay goes on at the viewer's pace.

#include <cstdint>
#include <optional>

#include "platform/run_tap.h"
#include "recording/replay_controls.h"
#include "recording/replay_timeline.h"
#include "recording/replayer.h"

namespace platform {

class ReplaySeeker : public TapInFront {
  public:
    // In front of `replayer`, which runs with the same controls; `target`: a seek to begin
    // with (the program started again for one).
    ReplaySeeker(Replayer& replayer, ReplayControls& controls,
                 std::optional<std::int64_t> target = std::nullopt);

    // Where the viewer asked to go back to, when the run stopped for it.
    std::optional<std::int64_t> restart_at() const { return restart_at_; }
    const ReplayTimeline& timeline() const { return timeline_; }

    std::int64_t before_point(Machine& machine, PointKind kind, std::int64_t nanoseconds) override;
    void after_point(Machine& machine, PointKind kind) override;
    void passed_over(std::uint64_t points) override;

  private:
    // Takes the seek the viewer asked for, if any, from the timeline's `now`.
    void take_seek(Machine& machine, std::int64_t now);
    void arrive(Machine& machine, const ReplayTimeline::Span& span);
    // Takes a seek asked for, arrives where it goes, and sets the presence for the point.
    void follow_seek(Machine& machine, const ReplayTimeline::Span& span);
    void seek(std::int64_t target);

    Replayer& replayer_;
    ReplayControls& controls_;
    ReplayTimeline timeline_;
    std::optional<std::int64_t> target_;
    std::optional<std::int64_t> restart_at_;
};

}  // namespace platform
