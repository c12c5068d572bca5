#pragma once
// What a machine tells whoever records or replays its run: every poll point as the program
// reaches it, every keyboard byte delivered, every reading of the calendar time, what the
// program made heard and shown, and the end. The machine itself (virtual, the window's or the
// page's) knows nothing of recordings: they implement this, above it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

class Machine;

enum class PointKind : std::uint8_t { poll, delay };

class RunTap {
  public:
    virtual ~RunTap() = default;

    // Before the machine's own poll or delay. For a delay, returns the length it should take.
    virtual std::int64_t before_point(Machine& machine, PointKind kind,
                                      std::int64_t nanoseconds) = 0;
    // After the machine's poll or delay returned.
    virtual void after_point(Machine& /*machine*/, PointKind /*kind*/) {}
    // A byte the keyboard controller has just latched for the program.
    virtual void key_delivered(Machine& /*machine*/, std::uint8_t /*byte*/) {}
    // The program wrote `value` to the speaker's port `port` (the timer's or the gate's) after
    // poll point `point` (the machine's count).
    virtual void speaker_written(std::uint64_t /*point*/, std::uint16_t /*port*/,
                                 std::uint8_t /*value*/) {}
    // The program wrote this text to the console.
    virtual void console_shown(std::string_view /*text*/) {}
    // The program reads the calendar time; returns what it sees.
    virtual std::int64_t clock_read(std::int64_t machine_seconds) { return machine_seconds; }
    // The program waits for a key on a screen that changes nothing else: the machine is about
    // to wait with it.
    virtual void waiting_for_key(Machine& /*machine*/) {}
    // Whether the tap knows when the next key comes, so that the machine need not guess
    // from a spinning program that it waits for one.
    virtual bool knows_the_next_key() const { return false; }
    // How many poll points after this one the machine may pass over at once when the program
    // goes round a loop that repeats itself exactly (by default none: the tap sees every one);
    // what it passed over is told to `passed_over`.
    virtual std::uint64_t points_to_pass_over() const { return 0; }
    virtual void passed_over(std::uint64_t /*points*/) {}
    // The program has ended (its status) or was stopped (nothing).
    virtual void ended(Machine& /*machine*/, std::optional<int> /*status*/) {}
};

// A tap in front of another (or of none): it passes every call on to `inner`, so that one which
// watches a run beside a recording or a replay overrides only what it watches, and calls on.
class TapInFront : public RunTap {
  public:
    explicit TapInFront(RunTap* inner) : inner_(inner) {}

    std::int64_t before_point(Machine& machine, PointKind kind, std::int64_t nanoseconds) override {
        return inner_ ? inner_->before_point(machine, kind, nanoseconds) : nanoseconds;
    }
    void after_point(Machine& machine, PointKind kind) override {
        if (inner_) inner_->after_point(machine, kind);
    }
    void key_delivered(Machine& machine, std::uint8_t byte) override {
        if (inner_) inner_->key_delivered(machine, byte);
    }
    void speaker_written(std::uint64_t point, std::uint16_t port, std::uint8_t value) override {
        if (inner_) inner_->speaker_written(point, port, value);
    }
    void console_shown(std::string_view text) override {
        if (inner_) inner_->console_shown(text);
    }
    std::int64_t clock_read(std::int64_t machine_seconds) override {
        return inner_ ? inner_->clock_read(machine_seconds) : machine_seconds;
    }
    void waiting_for_key(Machine& machine) override {
        if (inner_) inner_->waiting_for_key(machine);
    }
    bool knows_the_next_key() const override { return inner_ && inner_->knows_the_next_key(); }
    std::uint64_t points_to_pass_over() const override {
        return inner_ ? inner_->points_to_pass_over() : 0;
    }
    void passed_over(std::uint64_t points) override {
        if (inner_) inner_->passed_over(points);
    }
    void ended(Machine& machine, std::optional<int> status) override {
        if (inner_) inner_->ended(machine, status);
    }

  protected:
    RunTap* inner_;
};

}  // namespace platform
