#pragma once
// Records a run as it happens: the keyboard bytes at their poll points, the clock's readings,
// and checkpoints: every so many frames, and on a screen that waits for a key.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/run_tap.h"
#include "recording/heard_and_shown.h"
#include "recording/recording.h"
#include "recording/sketched_digest.h"

namespace platform {

// The game's pace: the delays it has made, in delay units (its game time), and the clock as it
// has seen it. The same on every machine, however long the delays really took: a checkpoint's
// state holds it.
struct Pace {
    std::uint64_t delay_units = 0;
    std::uint64_t clock_readings = 0;
    std::int64_t clock_seen = 0;  // the last reading (0 before the first)
    // A delay point, as long as the game asked for, once it has ended.
    void delayed(std::int64_t nanoseconds);
    void clock_read(std::int64_t seconds);
};

// How a checkpoint reads the program's own state with the game's pace (the machine's screen
// memory and what was heard and shown are read beside it): its digest in at most 16 groups of
// values, and the names of each group's values, for saying which differ.
struct StateDigest {
    std::function<Sketched(const Pace&)> read;
    std::vector<std::string> groups;
};

// A checkpoint as the poll point `point` begins, of what was heard and shown since the one
// before. `take` empties that log (a checkpoint of the run); without it the log is only read.
Checkpoint take_checkpoint(Machine& machine, const StateDigest& state, HeardAndShown& heard,
                           const Pace& pace, std::uint64_t point, bool take = true);

class Recorder : public RunTap {
  public:
    // A screen that waits for a key has a checkpoint this often while it lasts.
    static constexpr std::int64_t waiting_checkpoint_interval = 500'000'000;

    // `start` holds what the run starts from: the machine, the calendar time, the state and
    // data files. The rest the recorder fills in.
    Recorder(Recording start, StateDigest state);

    // Called with the bytes to add to the recording's file (RecordingLog: the first call
    // begins it), which then holds the run so far: once a second of the machine's time has
    // passed with something new (a key, a frame, a reading of the clock), at once when the
    // program begins to wait for a key with something new, and with the rest of the run at the
    // end. A crash loses at most the last second, on every screen, and each call costs only
    // what is new.
    void keep_while_recording(std::function<void(std::vector<std::uint8_t>)> append);
    const Recording& recording() const { return recording_; }

    std::int64_t before_point(Machine& machine, PointKind kind, std::int64_t nanoseconds) override;
    void after_point(Machine& machine, PointKind kind) override;
    void waiting_for_key(Machine& machine) override;
    void key_delivered(Machine& machine, std::uint8_t byte) override;
    void speaker_written(std::uint64_t point, std::uint16_t port, std::uint8_t value) override {
        heard_.add_speaker_change({point, port, value});
    }
    void console_shown(std::string_view text) override { heard_.add_console_text(text); }
    std::int64_t clock_read(std::int64_t machine_seconds) override;
    void ended(Machine& machine, std::optional<int> status) override;
    // The points passed over hold no key, no clock reading and no frame: they are only counted.
    std::uint64_t points_to_pass_over() const override;
    void passed_over(std::uint64_t points) override { points_ += points; }

  private:
    static constexpr std::int64_t keeping_interval = 1'000'000'000;

    void add_checkpoint(Checkpoint checkpoint);
    void keep_the_wait_s_end();
    // Hands `keep_` the run so far, as if it had been stopped here.
    void keep_so_far(Machine& machine);

    Recording recording_;
    StateDigest state_;
    HeardAndShown heard_;  // since the last checkpoint
    Pace pace_;
    RecordingLog log_;
    std::function<void(std::vector<std::uint8_t>)> keep_;
    std::int64_t kept_at_ = 0;
    bool unkept_ = false;  // something happened since the last keeping
    std::uint64_t points_ = 0;
    PointKind point_kind_ = PointKind::poll;
    std::int64_t point_began_ = 0;
    std::int64_t delay_begun_ = 0;  // the length of the delay under way
    std::uint64_t frames_ = 0;
    // A wait for a key: whether the last point waited, when the wait's last checkpoint was
    // taken and what the screen was then, and the checkpoint of the point after a wait's,
    // kept unless the same wait goes on.
    bool waiting_ = false;
    std::int64_t waiting_checkpoint_at_ = 0;
    std::uint64_t waiting_screen_ = 0;
    std::optional<Checkpoint> after_the_wait_;
};

}  // namespace platform
