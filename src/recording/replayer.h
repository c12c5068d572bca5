#pragma once
// Replays a recording: each keyboard byte reaches the program at the poll point it was
// recorded at, each reading of the clock gives what it gave then, and every checkpoint is
// compared as the replay reaches its poll point. The first difference stops the replay and
// says where and what.

#include <cstdint>
#include <string>

#include "platform/run_tap.h"
#include "platform/screen.h"
#include "recording/recorder.h"
#include "recording/recording.h"
#include "recording/replay_controls.h"
#include "recording/replay_timeline.h"

namespace platform {

class Replayer : public RunTap {
  public:
    enum class Outcome : std::uint8_t {
        exact,        // it reached the recording's end with every checkpoint equal
        out_of_step,  // something differed: `message` says what and where
        cut_short,    // stopped from outside first, every checkpoint so far equal
    };

    // With `controls`, a viewer watches: the replay pauses and keeps their pace, tells them
    // where it is, and cuts a wait short when they ask for a seek. While the machine passes over
    // the run unseen (a seek) nothing waits.
    Replayer(Recording recording, StateDigest state, ReplayControls* controls = nullptr);

    // After a seek has passed over the run unseen: the replay has reached `recorded_time` of the
    // recording now, and goes on in real time from there.
    void continue_from(Machine& machine, std::int64_t recorded_time);
    // The time its messages name: where the replay is on `timeline`, which lasts as long as the
    // replay runs. Without one they name the machine's clock, the replay's time only on the
    // simulator: a machine that shows the replay passes over much of it unseen, in none of its
    // own time.
    void tell_time_by(const ReplayTimeline& timeline) { timeline_ = &timeline; }

    Outcome outcome() const { return outcome_; }
    const std::string& message() const { return message_; }
    std::uint64_t checkpoints_compared() const { return compared_; }
    std::uint64_t frames() const { return frames_; }
    // The game's pace the replay has reached: its delays (the game time) and clock readings.
    const Pace& pace() const { return pace_; }
    const Recording& recording() const { return recording_; }

    std::int64_t before_point(Machine& machine, PointKind kind, std::int64_t nanoseconds) override;
    void after_point(Machine& machine, PointKind kind) override;
    std::int64_t clock_read(std::int64_t machine_seconds) override;
    void speaker_written(std::uint64_t point, std::uint16_t port, std::uint8_t value) override {
        heard_.add_speaker_change({point, port, value});
    }
    void console_shown(std::string_view text) override { heard_.add_console_text(text); }
    bool knows_the_next_key() const override { return true; }
    // Up to two points before the next key's or the end's, so that each comes after an ordinary
    // poll, as it did; none while a viewer controls the replay.
    std::uint64_t points_to_pass_over() const override;
    void passed_over(std::uint64_t points) override { points_ += points; }
    void ended(Machine& machine, std::optional<int> status) override;

  private:
    [[noreturn]] void out_of_step(const std::string& what);
    // Compares the checkpoint due at this point, as the point begins.
    void compare_checkpoint(Machine& machine);
    // Where the replay is, for a message: the checkpoint, the game time, the screen mode.
    std::string position_of_checkpoint(Machine& machine, std::size_t index) const;
    // The recording's time the replay has reached, moved on by the machine's time since the
    // last look (times the speed, pauses left out).
    void follow_the_clock(Machine& machine);
    void wait_while_paused(Machine& machine);
    // A waiting screen lasts as long as it did when recorded.
    void wait_until(Machine& machine, std::int64_t recorded_time);
    // The viewer's pace, 2^step times as fast as recorded.
    int step() const;
    bool seek_asked() const { return controls_ && controls_->seek_to.load() >= 0; }

    const Recording recording_;
    StateDigest state_;
    HeardAndShown heard_;  // since the last checkpoint
    Pace pace_;
    ReplayControls* controls_;
    const ReplayTimeline* timeline_ = nullptr;
    Outcome outcome_ = Outcome::cut_short;
    std::string message_;
    std::uint64_t points_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t compared_ = 0;
    std::size_t next_key_ = 0;
    std::size_t next_checkpoint_ = 0;
    Picture picture_then_;  // the screen at the last checkpoint compared
    std::size_t clock_run_ = 0;
    std::uint64_t clock_used_ = 0;
    std::int64_t recorded_time_ = 0;
    std::int64_t machine_time_seen_ = 0;
    bool clock_started_ = false;  // the recording's time runs from the replay's first point
    std::int64_t point_began_ = 0;
    std::int64_t delay_begun_ = 0;  // the length of the delay under way, as the game asked
    std::int64_t poll_length_ = 0;  // what the machine's last poll took of its time
    bool finished_ = false;
};

}  // namespace platform
