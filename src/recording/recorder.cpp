#include "recording/recorder.h"

#include <limits>

#include "platform/machine.h"
#include "platform/runtime.h"

namespace platform {

void Pace::clock_read(std::int64_t seconds) {
    ++clock_readings;
    clock_seen = seconds;
}

void Pace::delayed(std::int64_t nanoseconds) {
    if (nanoseconds > 0)
        delay_units += static_cast<std::uint64_t>(nanoseconds) / delay_unit_nanoseconds;
}

Checkpoint take_checkpoint(Machine& machine, const StateDigest& state, HeardAndShown& heard,
                           const Pace& pace, std::uint64_t point, bool take) {
    Checkpoint checkpoint;
    checkpoint.point = point;
    if (state.read) {
        const Sketched reading = state.read(pace);
        checkpoint.state = reading.digest;
        checkpoint.state_sketch = reading.sketch;
    }
    const Sketched screen = digest_of(machine.screen.picture());
    checkpoint.screen = screen.digest;
    checkpoint.screen_sketch = screen.sketch;
    checkpoint.speaker_changes = heard.speaker_changes;
    if (heard.speaker_changes > 0) {
        checkpoint.sound = heard.speaker.value();
        checkpoint.sound_sketch = heard.speaker_sketch();
    }
    if (heard.console_shown) checkpoint.console = heard.console.value();
    if (take) heard = HeardAndShown{};
    return checkpoint;
}

Recorder::Recorder(Recording start, StateDigest state)
    : recording_(std::move(start)), state_(std::move(state)) {
    recording_.clock.clear();
    recording_.keys.clear();
    recording_.checkpoints.clear();
}

void Recorder::keep_while_recording(std::function<void(std::vector<std::uint8_t>)> append) {
    keep_ = std::move(append);
}

void Recorder::add_checkpoint(Checkpoint checkpoint) {
    auto& checkpoints = recording_.checkpoints;
    if (checkpoints.empty() || checkpoints.back().point < checkpoint.point)
        checkpoints.push_back(checkpoint);
}

void Recorder::keep_the_wait_s_end() {
    if (after_the_wait_) add_checkpoint(*after_the_wait_);
    after_the_wait_.reset();
}

std::int64_t Recorder::before_point(Machine& machine, PointKind kind, std::int64_t nanoseconds) {
    ++points_;
    point_kind_ = kind;
    point_began_ = machine.now();
    // The point after a wait's: its checkpoint is kept unless the same wait goes on.
    if (waiting_) after_the_wait_ = take_checkpoint(machine, state_, heard_, pace_, points_);
    waiting_ = false;
    if (kind != PointKind::delay) return nanoseconds;
    keep_the_wait_s_end();
    unkept_ = true;
    if (++frames_ % recording_.checkpoint_interval == 0)
        add_checkpoint(take_checkpoint(machine, state_, heard_, pace_, points_));
    delay_begun_ = nanoseconds;
    return nanoseconds;
}

void Recorder::after_point(Machine& machine, PointKind kind) {
    if (unkept_ && machine.now() - kept_at_ >= keeping_interval) keep_so_far(machine);
    // A delay is the game's time once it has ended, after all else at its end: a replay of the
    // run kept here stops before it counts.
    if (kind == PointKind::delay) pace_.delayed(delay_begun_);
}

void Recorder::waiting_for_key(Machine& machine) {
    // As the point began: nothing has reached the program at this point yet, or the machine
    // would not think it waits. The wait goes on when nothing was heard or shown since its
    // last checkpoint and the screen is as it was then (a key came that changed nothing, or
    // no key came); it has a checkpoint every half second all the same.
    const bool goes_on = after_the_wait_ && after_the_wait_->speaker_changes == 0 &&
                         after_the_wait_->console == 0 &&
                         after_the_wait_->screen == waiting_screen_;
    if (goes_on) after_the_wait_.reset();
    waiting_ = true;
    if (goes_on && machine.now() - waiting_checkpoint_at_ < waiting_checkpoint_interval) return;
    keep_the_wait_s_end();
    const Checkpoint checkpoint = take_checkpoint(machine, state_, heard_, pace_, points_);
    add_checkpoint(checkpoint);
    waiting_checkpoint_at_ = machine.now();
    waiting_screen_ = checkpoint.screen;
    if (unkept_) keep_so_far(machine);
}

void Recorder::keep_so_far(Machine& machine) {
    kept_at_ = machine.now();
    unkept_ = false;
    if (!keep_) return;
    // A replay of it runs this point to its end and stops there, as a stopped run does.
    RunSoFar so_far;
    so_far.pending = after_the_wait_;
    so_far.point = points_;
    so_far.frames = frames_;
    so_far.time = kept_at_;
    so_far.checkpoint = take_checkpoint(machine, state_, heard_, pace_, points_, false);
    keep_(log_.kept_so_far(recording_, so_far));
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
    pace_.clock_read(machine_seconds);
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
    keep_the_wait_s_end();
    recording_.final_checkpoint = take_checkpoint(machine, state_, heard_, pace_, points_);
    if (keep_) keep_(log_.ended(recording_));
}

}  // namespace platform
