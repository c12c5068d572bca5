/*
 * Gives the program the keys and clock readings of a recorded run again and checks that it behaves
 * as it did then. At each poll point `before_point` compares a checkpoint that is due and then
 * hands over the point's keys; `after_point` stops the run where the recorded one was stopped, and
 * `ended` makes the last comparison. Recorded time is kept apart from the machine's own, since it
 * moves at the viewer's pace and stands still in a pause. While the program runs, a mismatch stops
 * it by throwing `ProgramStopped`.
 */
#include "recording/replayer.h"

#include <algorithm>
#include <cstdio>

#include "platform/machine.h"
#include "recording/checkpoint_difference.h"

namespace platform {

namespace {

// A pause, and a long wait, look at the viewer's controls this often.
constexpr std::int64_t control_interval = 20'000'000;

std::string position(std::uint64_t frame, std::uint64_t point) {
    return "frame " + std::to_string(frame) + ", poll point " + std::to_string(point);
}

}  // namespace

Replayer::Replayer(Recording recording, StateDigest state, ReplayControls* controls)
    : recording_(std::move(recording)), state_(std::move(state)), controls_(controls) {}

// Without a viewer's controls the step is 0, the recorded pace.
int Replayer::step() const {
    return controls_
               ? std::clamp(controls_->speed_step.load(), slowest_replay_step, fastest_replay_step)
               : 0;
}

// Keeps the first mismatch as the message; a later one throws again but leaves it alone.
void Replayer::out_of_step(const std::string& what) {
    if (outcome_ != Outcome::out_of_step) {
        outcome_ = Outcome::out_of_step;
        message_ = "out of step " + what;
    }
    throw ProgramStopped{};
}

std::string Replayer::position_of_checkpoint(Machine& machine, std::size_t index) const {
    // The timeline is preferred because the machine's clock also counts pauses and changes of
    // pace.
    const std::int64_t time = timeline_ ? timeline_->point_began() : machine.now();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s", static_cast<double>(time) / 1e9);
    return "at checkpoint " + std::to_string(index + 1) + " (" + seconds + ", the " +
           mode_name(machine.screen.mode()) + " screen, " + position(frames_, points_) + ")";
}

void Replayer::compare_checkpoint(Machine& machine) {
    const auto& checkpoints = recording_.checkpoints;
    // Checkpoints are taken in order, so only the next one has to be looked at; one with a later
    // point isn't due yet.
    if (next_checkpoint_ >= checkpoints.size() || checkpoints[next_checkpoint_].point > points_)
        return;
    const std::size_t index = next_checkpoint_++;
    // The count of points went past this checkpoint without stopping at it, so there is no state
    // left to compare with it.
    if (checkpoints[index].point < points_)
        out_of_step(position_of_checkpoint(machine, index) + ": its poll point " +
                    std::to_string(checkpoints[index].point) + " was passed over");
    ++compared_;
    // Copied before `take_checkpoint` is handed `heard_`, so the difference is worked out with the
    // values from before that call.
    const HeardAndShown heard = heard_;
    const Checkpoint seen = take_checkpoint(machine, state_, heard_, pace_, points_);
    Picture now = machine.screen.picture();
    const std::string difference =
        checkpoint_difference(seen, checkpoints[index], {now, picture_then_, heard, state_});
    if (!difference.empty())
        out_of_step(position_of_checkpoint(machine, index) + ": " + difference);
    // The picture the next comparison starts from; moved last, as `now` is still used above.
    picture_then_ = std::move(now);
}

// Adds the machine time since the last look, converted at the present pace. The first call only
// sets the mark, so what the machine did before the replay doesn't count.
void Replayer::follow_the_clock(Machine& machine) {
    const std::int64_t now = machine.now();
    if (!clock_started_) {
        clock_started_ = true;
        machine_time_seen_ = now;
    }
    recorded_time_ += at_replay_pace(now - machine_time_seen_, step());
    machine_time_seen_ = now;
    // While a seek passes over the run, the position keeps the target the seeker stored there
    // instead of running towards it.
    if (controls_ && machine.presence() != Presence::unseen)
        controls_->position.store(recorded_time_);
}

// Sets the recorded time where a seek arrives. The mark moves to the present too, or the next look
// at the clock would add the machine time since the last one.
void Replayer::continue_from(Machine& machine, std::int64_t recorded_time) {
    clock_started_ = true;
    recorded_time_ = recorded_time;
    machine_time_seen_ = machine.now();
    if (controls_) controls_->position.store(recorded_time_);
}

// The pause is the machine's presence too: whoever watches makes it seen and not heard.
void Replayer::wait_while_paused(Machine& machine) {
    // A run being passed over must not pause, or a seek made while paused would never arrive.
    if (!controls_ || machine.presence() == Presence::unseen) return;
    // A seek ends the pause, so that control gets back to the seeker, which takes it.
    while (controls_->paused.load() && !seek_asked()) {
        machine.delay(control_interval);
        // Moving the mark along keeps the pause out of the recorded time.
        machine_time_seen_ = machine.now();
    }
}

void Replayer::wait_until(Machine& machine, std::int64_t recorded_time) {
    // Unseen, the wait is skipped by setting the time forward; `max` keeps it from going back.
    if (machine.presence() == Presence::unseen) {
        recorded_time_ = std::max(recorded_time_, recorded_time);
        return;
    }
    // Waits in short slices, so that a pause, a new pace or a seek is noticed within one of them:
    // at the recorded pace, 50 ms goes as 20, 20 and 10.
    while (recorded_time_ < recorded_time && !seek_asked()) {
        wait_while_paused(machine);
        const std::int64_t left = in_real_time(recorded_time - recorded_time_, step());
        machine.delay(std::min(left, control_interval));
        follow_the_clock(machine);
    }
}

std::int64_t Replayer::before_point(Machine& machine, PointKind kind, std::int64_t nanoseconds) {
    ++points_;
    if (kind == PointKind::delay) ++frames_;
    if (points_ > recording_.end_point)
        out_of_step("after " + position(frames_, recording_.end_point) +
                    ": the program went on where the recording ends");
    follow_the_clock(machine);
    wait_while_paused(machine);
    // Compared before this point's keys are handed over, so the checkpoint doesn't include them.
    compare_checkpoint(machine);
    const auto& keys = recording_.keys;
    if (next_key_ < keys.size() && keys[next_key_].point == points_) {
        // A byte that came during a poll was due when it came, at the poll's end.
        const std::int64_t due = keys[next_key_].time;
        // The length of the poll before stands for this one's: a byte due at 5000 us, after a poll
        // of 3 us, is waited for until 4997 us.
        wait_until(machine, kind == PointKind::poll ? due - poll_length_ : due);
        // All the point's bytes go in together, even when a seek cut the wait short: the program
        // has to get them at the same point as before.
        for (; next_key_ < keys.size() && keys[next_key_].point == points_; ++next_key_)
            machine.keyboard.receive(keys[next_key_].byte);
    }
    // Taken after the waiting, so that `poll_length_` measures the poll alone.
    point_began_ = machine.now();
    if (kind != PointKind::delay) return nanoseconds;
    delay_begun_ = nanoseconds;  // as the game asked for it, whatever the viewer's pace
    return in_real_time(nanoseconds, step());
}

void Replayer::after_point(Machine& machine, PointKind kind) {
    if (kind == PointKind::poll) poll_length_ = machine.now() - point_began_;
    follow_the_clock(machine);
    if (points_ == recording_.end_point && recording_.end == RunEnd::stopped) {
        // The recorded run may have waited on a screen before it was stopped: so does this.
        wait_until(machine, recording_.end_time);
        // Set before the throw, because `ended` gets no exit status for a stopped run and would
        // otherwise leave without its checks.
        finished_ = true;
        throw ProgramStopped{};
    }
    // Counted once it has ended, as the recorder counts it.
    if (kind == PointKind::delay) pace_.delayed(delay_begun_);
}

std::uint64_t Replayer::points_to_pass_over() const {
    // A watched replay passes nothing over from here, so each point can look at the controls.
    if (controls_) return 0;
    std::uint64_t next = recording_.end_point;
    if (next_key_ < recording_.keys.size()) next = std::min(next, recording_.keys[next_key_].point);
    if (next_checkpoint_ < recording_.checkpoints.size())
        next = std::min(next, recording_.checkpoints[next_checkpoint_].point);
    // Stops short of the nearest key, checkpoint or end, so that it is met as an ordinary point:
    // at point 100 with a key at 150, 48 may be passed over. The comparison also keeps the
    // unsigned subtraction from wrapping.
    return next > points_ + 2 ? next - points_ - 2 : 0;
}

// Ignores the machine's clock and gives the recorded readings, stored as runs of equal seconds.
// With runs of 12 three times and 13 twice, the fourth read gives 13 and a sixth is out of step.
// The loop also steps over a run with a count of zero.
std::int64_t Replayer::clock_read(std::int64_t /*machine_seconds*/) {
    while (clock_run_ < recording_.clock.size() &&
           clock_used_ == recording_.clock[clock_run_].count) {
        ++clock_run_;
        clock_used_ = 0;
    }
    if (clock_run_ == recording_.clock.size())
        out_of_step("at " + position(frames_, points_) +
                    ": the program reads the clock more often than it did");
    ++clock_used_;
    pace_.clock_read(recording_.clock[clock_run_].seconds);
    return recording_.clock[clock_run_].seconds;
}

void Replayer::ended(Machine& machine, std::optional<int> status) {
    // The mismatch that stopped the run is already the outcome.
    if (outcome_ == Outcome::out_of_step) return;
    const std::string where = "out of step at the end (" + position(frames_, points_) + "): ";
    if (status) {
        const bool exited = recording_.end == RunEnd::exited;
        // A program that ended by itself matches only if the recorded run did too, with the same
        // status and at the same point.
        if (!exited || *status != recording_.exit_status || points_ != recording_.end_point) {
            outcome_ = Outcome::out_of_step;
            message_ =
                where + "the program ended with status " + std::to_string(*status) +
                "; the recorded run " +
                (exited ? "ended with status " + std::to_string(recording_.exit_status) + " at "
                        : "goes on to ") +
                position(recording_.end_frames, recording_.end_point);
            return;
        }
        finished_ = true;
    }
    if (!finished_) return;  // stopped from outside before the recording's end
    if (next_checkpoint_ < recording_.checkpoints.size()) {
        outcome_ = Outcome::out_of_step;
        message_ = where + "the recording's checkpoint " + std::to_string(next_checkpoint_ + 1) +
                   " at poll point " +
                   std::to_string(recording_.checkpoints[next_checkpoint_].point) +
                   " was never reached";
        return;
    }
    // Every reading of the clock the recording holds was the game's.
    std::uint64_t readings = 0;
    for (const ClockRun& run : recording_.clock)
        readings += run.count;
    // Too many readings are caught in `clock_read`; too few show only here.
    if (readings != pace_.clock_readings) {
        outcome_ = Outcome::out_of_step;
        message_ = where + "the program read the clock " + std::to_string(pace_.clock_readings) +
                   " times; the recorded run " + std::to_string(readings);
        return;
    }
    ++compared_;
    const HeardAndShown heard = heard_;
    const Checkpoint seen = take_checkpoint(machine, state_, heard_, pace_, points_);
    const Picture now = machine.screen.picture();
    Checkpoint recorded = recording_.final_checkpoint;
    // The copy takes the point reached here, so the final comparison can't fail on the point's
    // number.
    recorded.point = seen.point;
    const std::string difference =
        checkpoint_difference(seen, recorded, {now, picture_then_, heard, state_});
    outcome_ = difference.empty() ? Outcome::exact : Outcome::out_of_step;
    if (!difference.empty()) message_ = where + difference;
}

}  // namespace platform
