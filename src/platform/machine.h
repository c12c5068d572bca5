#pragma once
// The machine the game runs on: the devices of the PC as the game sees them, and the clock
// that paces it. Three machines build on this base: the real machine shows them in a window,
// the web machine in a browser page, and the virtual machine runs them headless on a virtual
// clock. The game's code never knows which one it runs on.

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/digest.h"
#include "platform/keyboard_controller.h"
#include "platform/random.h"
#include "platform/run_tap.h"
#include "platform/screen.h"
#include "platform/speaker.h"

namespace platform {

// Thrown by `exit`: unwinds the program back to the machine that runs it.
struct ProgramExit {
    int status;
};

// Thrown at a poll point when the machine stops the program from outside (the simulator's end
// time, or the player closing the window).
struct ProgramStopped {};

// How a machine that shows the run (the window, the page) presents it. A viewer of a replay
// changes it: a pause, or a pace other than the recorded one, is seen and not heard; a seek
// passes over the run to its target unseen, as fast as the program goes, its delays taking no
// time. A game played, and the virtual machine, never leave `seen_and_heard`.
enum class Presence : std::uint8_t { seen_and_heard, seen, unseen };

// What a read of the key table costs the virtual machine's clock. A replay on any machine keeps
// the game time the simulator's replay would read by it (recording/replay_timeline.h).
inline constexpr std::int64_t virtual_poll_cost = 1'000;

struct MachineSetup {
    std::filesystem::path current_directory = ".";
    // Where the read-only data files are found when the current directory lacks them.
    std::filesystem::path data_directory;
    // What the program may allocate, in bytes.
    std::size_t conventional_memory = 600 * 1024;
};

class Machine {
  public:
    explicit Machine(MachineSetup setup);
    virtual ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Runs a program to its end on this machine: its exit status, or nothing when the machine
    // stopped it.
    std::optional<int> run(const std::function<void()>& program);

    // The clock: nanoseconds since the machine started, and the calendar time in seconds.
    virtual std::int64_t now() const = 0;
    virtual std::int64_t calendar_seconds() const = 0;
    // A poll point: every read of the key table comes here first.
    virtual void poll() = 0;
    // A busy-wait of the given length; a poll point at its end.
    virtual void delay(std::int64_t nanoseconds) = 0;

    // The run-time's way in: each poll point of the program, and its readings of the calendar
    // time, pass the tap (a recording or a replay) when one is attached.
    void poll_point();
    void delay_point(std::int64_t nanoseconds);
    std::int64_t read_calendar();
    // Attach before `run`; nothing detaches it but another call.
    void attach_tap(RunTap* tap) { tap_ = tap; }

    // Puts the devices, the memory and the keyboard's timing back as they were when the machine
    // was switched on, for the program to run again from its start (a viewer's seek back).
    void power_on();

    // Set on the program's thread; read from any.
    void set_presence(Presence presence);
    Presence presence() const { return presence_.load(std::memory_order_relaxed); }

    // What the program did. Each counts as activity for the idle watch, then tells the machine.
    void report_mode(ScreenMode mode);
    void report_tone(int hz);
    void report_console(std::string_view text);
    // `cause`: why a file that is there was not read (empty when it was, or is not there).
    void report_file_read(std::string_view name, bool found, std::string_view cause = {});
    void report_file_write(std::string_view name, std::span<const std::uint8_t> bytes,
                           bool written);
    void report_exit(int status);
    // A write to the speaker's ports, told to the tap.
    void note_speaker_write(std::uint16_t port, std::uint8_t value);

    // The keyboard controller holds one byte and raises one interrupt for it, and the keyboard
    // sends its bytes about a millisecond apart, while a screen that spins reads the key table
    // many times a millisecond: a poll point hands the program at most one byte (the routine
    // of interrupt vector 9 runs once for it), and none sooner than `reads_between_bytes`
    // poll points after the one before. So a spinning screen reads each entry it looks at
    // between a press and its release, however short the tap, and of two keys pressed at one
    // moment the first always reaches the key table before the second.
    void deliver_keyboard_interrupt();
    static constexpr std::uint64_t reads_between_bytes = 16;
    // At the end of a delay that lasted: every byte that came during it, one interrupt each,
    // as the PC would have taken them all by then (a delay of no length is a poll point). A
    // press and its release that both came during the delay leave no trace in the key table.
    void deliver_keyboard_interrupts_after(std::int64_t delay_nanoseconds);

    // The program has read the key table's entry for this scan code.
    void note_key_read(int scan_code);
    std::uint8_t* allocate(std::size_t bytes);

    const MachineSetup setup;
    KeyboardController keyboard;
    Screen screen;
    Speaker speaker;
    Random random;
    std::array<InterruptRoutine, 256> interrupt_vectors{};

  protected:
    // For machines that record or mirror what the program did.
    virtual void on_mode(ScreenMode) {}
    virtual void on_tone(int /*hz*/, double /*frequency*/) {}
    virtual void on_console(std::string_view) {}
    virtual void on_file_read(std::string_view /*name*/, bool /*found*/,
                              std::string_view /*cause*/) {}
    virtual void on_file_write(std::string_view /*name*/, std::span<const std::uint8_t>,
                               bool /*written*/) {}
    virtual void on_exit(int /*status*/) {}
    // A keyboard byte was handed to the program (its interrupt routine runs next).
    virtual void on_key_delivered(std::uint8_t /*byte*/) {}
    // The presence has changed from `before` to `presence()`.
    virtual void on_presence(Presence /*before*/) {}

    // Something happened that a spinning program could not repeat unchanged: a delay, a key,
    // a change of screen, tone, console or file.
    void note_activity() { ++activity_; }
    // At a poll point: whether the program has polled the keys many times over with nothing
    // happening and nothing on the screen changing, so that it can only be waiting for a key.
    bool spinning_idle();
    // At a poll point: a digest of what the program did since the last one (each change of
    // the screen, each entry of the key table it read) and of where its random numbers and
    // its memory stand, for telling a program that goes round a loop which waits for nothing
    // and repeats itself exactly. Nothing when something may have reached the program from
    // outside since: activity, a key held down or still waiting, a reading of the calendar,
    // or a tap that must see every poll point.
    std::optional<std::uint64_t> poll_signature();
    // How many of the program's poll points after this one the machine may pass over at once.
    std::uint64_t points_free_to_pass_over() const;
    // The program's poll points that the machine passed over at once: rounds of a loop that
    // would have repeated themselves exactly.
    void pass_over_points(std::uint64_t count);

  private:
    static constexpr int idle_polls_before_waiting = 16;

    // Delivers the controller's oldest waiting byte; false when none waits.
    bool deliver_next_key_byte();

    RunTap* tap_ = nullptr;
    std::vector<std::unique_ptr<std::uint8_t[]>> allocations_;
    std::size_t allocated_ = 0;
    std::uint64_t activity_ = 0;
    std::uint64_t activity_seen_ = 0;
    std::uint64_t screen_version_seen_ = 0;
    int idle_polls_ = 0;
    std::uint64_t points_ = 0;           // poll points passed, the same count on every machine
    std::uint64_t next_byte_point_ = 0;  // the first at which the next byte may be delivered
    std::bitset<128> held_;              // by the bytes delivered: pressed and not yet released
    Digest key_reads_;                   // the entries read since the last poll signature
    std::uint64_t activity_signed_ = 0;
    bool calendar_read_ = false;
    std::atomic<Presence> presence_{Presence::seen_and_heard};
};

// The machine the program is running on.
Machine& machine();

}  // namespace platform
