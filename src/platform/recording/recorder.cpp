#include "platform/recording/recorder.h"

#include <limits>

#include "platform/machine.h"
#include "platform/recording/digest.h"

namespace platform {

Checkpoint take_checkpoint(Machine& machine, const StateDigest& state) {
    return {state ? state() : 0, digest_of(machine.screen.picture())};
}

Recorder::Recorder(Recording start, StateDigest state)
    : recording_(std::move(start)), state_(std::move(state)) {
    recording_.clock.clear();
    recording_.keys.clear();
    recording_.checkpoints.clear();
}

void Recorder::keep_while_recording(std::function<void(const Recording&)> keep) {
    keep_ = std::move(keep);
}

std::int64_t Recorder::before_point(Machine& machine, PointKind kind, std::int64_t nanoseconds) {
    ++points_;
    point_kind_ = kind;
    point_began_ = machine.now();
    if (kind != PointKind::delay) return nanoseconds;
    unkept_ = true;
    if (++frames_ % recording_.checkpoint_interval == 0)
        recording_.checkpoints.push_back(take_checkpoint(machine, state_));
    return nanoseconds;
}

void Recorder::after_point(Machine& machine, PointKind /*kind*/) {
    if (unkept_ && machine.now() - kept_at_ >= keeping_interval) keep_so_far(machine);
}

void Recorder::waiting_for_key(Machine& machine) {
    if (unkept_) keep_so_far(machine);
}

void Recorder::keep_so_far(Machine& machine) {
    kept_at_ = machine.now();
    unkept_ = false;
    if (!keep_) return;
    // A replay of it runs this point to its end and stops there, as a stopped run does.
    Recording so_far = recording_;
    so_far.end_point = points_;
    so_far.end_frames = frames_;
    so_far.end_time = kept_at_;
    so_far.end = RunEnd::stopped;
    so_far.final_checkpoint = take_checkpoint(machine, state_);
    keep_(so_far);
}

void Recorder::key_delivered(Machine& machine, std::uint8_t byte) {
    // A replay paces its waits by these times, before it runs the point: a byte that came at
    // the end of a delay is due when the delay begins, as the replay's own delay follows.
    const std::int64_t due = point_kind_ == PointKind::delay ? point_began_ : machine.now();
    recording_.keys.push_back({points_, byte, due});
    unkept_ = true;
}

std::int64_t Recorder::clock_read(std::int64_t machine_seconds) {
    if (recording_.clock.empty() || recording_.clock.back().seconds != machine_seconds)
        recording_.clock.push_back({machine_seconds, 0});
    ++recording_.clock.back().count;
    unkept_ = true;
    return machine_seconds;
}

std::uint64_t Recorder::points_to_pass_over() const {
    return std::numeric_limits<std::uint64_t>::max();
}

void Recorder::ended(Machine& machine, std::optional<int> status) {
    recording_.end_point = points_;
    recording_.end_frames = frames_;
    recording_.end_time = machine.now();
    recording_.end = status ? RunEnd::exited : RunEnd::stopped;
    recording_.exit_status = status.value_or(0);
    recording_.final_checkpoint = take_checkpoint(machine, state_);
    if (keep_) keep_(recording_);
}

}  // namespace platform
