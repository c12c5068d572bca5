#pragma once
// The virtual machine: headless, single-threaded and deterministic, on a virtual clock.
//
// The clock moves only when the program waits (a delay) or reads the key table (a small cost
// a read). Scripted keyboard bytes arrive when the clock reaches them and reach the program as
// on any machine: one a poll point, or all at the end of a delay. A program that spins on the
// key table with nothing changing (a "PRESS ENTER" screen) is fast-forwarded: the clock jumps
// to the next scripted byte, so waiting costs nothing. A program that spins without
// waiting and repeats itself exactly, round after round of a loop (the speed screen at a speed
// of nothing, its ball still moving), is fast-forwarded by whole rounds up to the next scripted
// byte, stop time or screenshot (or replayed key): it meets each of them at the same point of
// its loop, on the same poll point and at the same time as it would have, so nothing it does,
// shows or records changes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/screen_image.h"
#include "platform/machine.h"
#include "platform/virtual/key_script.h"
#include "platform/virtual/loop_watch.h"
#include "platform/virtual/speaker_recording.h"
#include "platform/virtual/trace.h"

namespace platform {

struct Screenshot {
    std::int64_t time;  // nanoseconds
    std::filesystem::path file;
};

struct VirtualSetup {
    MachineSetup machine;
    std::int64_t clock_start = 1'000'000'000;  // calendar seconds at virtual time 0
    std::vector<ScriptedByte> keys;
    std::optional<std::int64_t> until;  // stop the program at this virtual time
    std::vector<Screenshot> screenshots;
    std::ostream* trace = nullptr;
    std::vector<TraceEvent>* trace_events = nullptr;  // the trace's events as they are
    bool record_speaker = false;
    // Off: every round of a repeating loop runs (for showing that passing over them changes
    // nothing).
    bool pass_over_loops = true;
};

class VirtualMachine : public Machine {
  public:
    static constexpr std::int64_t poll_cost = virtual_poll_cost;  // 1 microsecond a read

    explicit VirtualMachine(VirtualSetup virtual_setup);

    std::int64_t now() const override { return now_; }
    std::int64_t calendar_seconds() const override;
    void poll() override;
    void delay(std::int64_t nanoseconds) override;

    // The pictures taken so far, in the order of their times.
    const std::vector<std::pair<Screenshot, IndexedImage>>& screenshots() const { return taken_; }
    const SpeakerRecording& speaker_recording() const { return recording_; }
    // How many times the clock jumped over an idle wait.
    std::uint64_t skipped_waits() const { return skipped_waits_; }
    // How many poll points of repeating loops the clock passed over.
    std::uint64_t passed_over_points() const { return passed_over_points_; }

  protected:
    void on_mode(ScreenMode mode) override;
    void on_tone(int hz, double frequency) override;
    void on_console(std::string_view text) override;
    void on_file_read(std::string_view name, bool found, std::string_view cause) override;
    void on_file_write(std::string_view name, std::span<const std::uint8_t> bytes,
                       bool written) override;
    void on_exit(int status) override;

  private:
    void advance_to(std::int64_t time);
    void take_screenshots_before(std::int64_t time);
    void receive_scripted_bytes();
    std::int64_t next_wake_up() const;
    void pass_over_rounds(std::size_t round);
    // A new event at the present time in the setup's trace_events; nullptr without them.
    TraceEvent* new_trace_event(TraceEvent::Kind kind);

    VirtualSetup setup_;
    std::int64_t now_ = 0;
    std::size_t next_key_ = 0;
    std::size_t next_screenshot_ = 0;
    std::vector<std::pair<Screenshot, IndexedImage>> taken_;
    std::unique_ptr<Trace> trace_;
    SpeakerRecording recording_;
    std::uint64_t skipped_waits_ = 0;
    LoopWatch loops_;
    std::uint64_t passed_over_points_ = 0;
};

}  // namespace platform
