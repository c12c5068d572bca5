/*
 * Turns a run's poll points into evenly spaced frames: after each point, and once more at the end,
 * the sink gets the frames whose times have gone by, and then the inner tap is told.
 */
#include "recording/clip_frames.h"

#include <limits>

#include "platform/machine.h"

namespace platform {

ClipFrames::ClipFrames(std::int64_t start, std::uint64_t count, Sink sink, RunTap* inner)
    : TapInFront(inner), start_(start), count_(count), sink_(std::move(sink)) {}

void ClipFrames::give_frames_before(Machine& machine, std::int64_t time) {
    while (next_frame_ < count_ &&
           start_ + static_cast<std::int64_t>(next_frame_) * frame_length < time) {
        // Counted before the sink is asked, so a frame it refuses is in given() and ended() does
        // not offer it again.
        ++next_frame_;
        if (!sink_(machine.screen)) throw ProgramStopped{};
    }
}

void ClipFrames::after_point(Machine& machine, PointKind kind) {
    give_frames_before(machine, machine.now());
    TapInFront::after_point(machine, kind);
}

void ClipFrames::ended(Machine& machine, std::optional<int> status) {
    // The last screen stays until the stretch's end.
    try {
        give_frames_before(machine, std::numeric_limits<std::int64_t>::max());
    } catch (const ProgramStopped&) {
    }
    TapInFront::ended(machine, status);
}

}  // namespace platform
