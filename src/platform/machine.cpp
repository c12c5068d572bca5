/*
 * Runs a program against an emulated PC and decides when keyboard bytes reach it. While `run`
 * lasts, `machine()` returns its machine; the program's poll and delay points advance a counter
 * that spaces the key bytes, and each delivery latches one byte and calls the routine in vector 9.
 * An optional tap follows these events and can replace delay lengths and clock readings. Activity
 * marks and digests kept between polls show when a loop is only waiting.
 */
#include "platform/machine.h"

#include <algorithm>
#include <bitset>
#include <cassert>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>

#include "platform/runtime.h"

namespace platform {

namespace {

Machine* running = nullptr;

// The shifts and locks (Ctrl, the Shifts, Alt, Caps, Num and Scroll Lock) change what the
// other keys mean; the system's key service gives no key for them alone.
bool shift_or_lock(std::uint8_t make_code) {
    switch (make_code) {
        case 0x1D:
        case 0x2A:
        case 0x36:
        case 0x38:
        case 0x3A:
        case 0x45:
        case 0x46:
            return true;
        default:
            return false;
    }
}

// The system's keyboard handler: it keeps make codes for the keyboard service.
void system_keyboard_handler() {
    // Releases have bit 7 set, and so has the 0xE0 prefix, so both are dropped: 0xE0 0x48 leaves a
    // plain 0x48 in the buffer, 0xE0 0xC8 nothing.
    const std::uint8_t byte = inportb(0x60);
    if (byte < 0x80 && byte != 0 && !shift_or_lock(byte))
        machine().keyboard.buffer_system_key(byte);
    outportb(0x20, 0x20);
}

constexpr int keyboard_vector = 9;

}  // namespace

Machine::Machine(MachineSetup machine_setup) : setup(std::move(machine_setup)) {
    interrupt_vectors[keyboard_vector] = system_keyboard_handler;
}

void Machine::power_on() {
    keyboard.reset();
    screen.reset();
    speaker = Speaker{};
    random = Random{};
    interrupt_vectors = {};
    interrupt_vectors[keyboard_vector] = system_keyboard_handler;
    // This frees the blocks, so no pointer from `allocate` may be used after it.
    allocations_.clear();
    allocated_ = 0;
    note_activity();
    idle_polls_ = 0;
    points_ = 0;
    next_byte_point_ = 0;
    held_.reset();
    key_reads_ = Digest{};
    calendar_read_ = false;
}

void Machine::set_presence(Presence presence) {
    const Presence before = presence_.exchange(presence, std::memory_order_relaxed);
    if (before != presence) on_presence(before);
}

Machine::~Machine() {
    if (running == this) running = nullptr;
}

// Runs may nest: the outer machine comes back when this one ends, after the tap has heard of the
// end. The result is 0 for a plain return, the exit's own status for ProgramExit and empty for
// ProgramStopped.
std::optional<int> Machine::run(const std::function<void()>& program) {
    Machine* outer = running;
    running = this;
    std::optional<int> status;
    try {
        program();
        status = 0;
    } catch (const ProgramExit& exit) {
        status = exit.status;
    } catch (const ProgramStopped&) {
    } catch (const std::bad_alloc&) {
        // However large a file or a value, the program ends with a word, never an abort.
        std::fputs("korvanex: out of memory\n", stderr);
        report_exit(1);
        status = 1;
    }
    if (tap_) tap_->ended(*this, status);
    running = outer;
    return status;
}

void Machine::poll_point() {
    ++points_;
    if (tap_) tap_->before_point(*this, PointKind::poll, 0);
    poll();
    if (tap_) tap_->after_point(*this, PointKind::poll);
}

void Machine::delay_point(std::int64_t nanoseconds) {
    ++points_;
    if (tap_) nanoseconds = tap_->before_point(*this, PointKind::delay, nanoseconds);
    delay(nanoseconds);
    if (tap_) tap_->after_point(*this, PointKind::delay);
}

std::int64_t Machine::read_calendar() {
    // Makes the next `poll_signature` come back empty, as the time read may differ at each poll.
    calendar_read_ = true;
    const std::int64_t seconds = calendar_seconds();
    return tap_ ? tap_->clock_read(seconds) : seconds;
}

bool Machine::deliver_next_key_byte() {
    if (!keyboard.latch_next()) return false;
    const std::uint8_t byte = keyboard.data_port();
    // A make code sets its key's bit and the break code clears it: 0x1E sets bit 0x1E, 0x9E clears
    // it. This comes before the routine, which may itself look at the machine.
    held_[byte & 0x7F] = byte < 0x80;
    note_activity();
    if (tap_) tap_->key_delivered(*this, byte);
    on_key_delivered(byte);
    if (InterruptRoutine routine = interrupt_vectors[keyboard_vector]) routine();
    return true;
}

void Machine::deliver_keyboard_interrupt() {
    if (points_ < next_byte_point_) return;  // the keyboard has not sent it yet
    // A byte taken at point 100 holds the next back until point 100 + `reads_between_bytes`; when
    // none was waiting, the mark stays as it was.
    if (deliver_next_key_byte()) next_byte_point_ = points_ + reads_between_bytes;
}

void Machine::deliver_keyboard_interrupts_after(std::int64_t delay_nanoseconds) {
    if (delay_nanoseconds <= 0) {
        deliver_keyboard_interrupt();
        return;
    }
    // A delay above zero empties the queue whatever the spacing, which then counts afresh from
    // this point.
    bool delivered = false;
    while (deliver_next_key_byte())
        delivered = true;
    if (delivered) next_byte_point_ = points_ + reads_between_bytes;
}

void Machine::note_key_read(int scan_code) {
    key_reads_.add_value(static_cast<std::uint64_t>(scan_code));
}

bool Machine::spinning_idle() {
    if (keyboard.has_pending()) return false;  // a byte that waits for its own poll point
    if (tap_ && tap_->knows_the_next_key()) return false;
    const std::uint64_t version = screen.version();
    if (activity_ != activity_seen_ || version != screen_version_seen_) {
        activity_seen_ = activity_;
        screen_version_seen_ = version;
        idle_polls_ = 0;
        return false;
    }
    // The count stops at the limit. Were it 3, the look that finds a change would set 0, the next
    // two return false and the third true.
    if (idle_polls_ < idle_polls_before_waiting) ++idle_polls_;
    if (idle_polls_ < idle_polls_before_waiting) return false;
    if (tap_) tap_->waiting_for_key(*this);
    return true;
}

std::optional<std::uint64_t> Machine::poll_signature() {
    Digest signature;
    signature.add_value(screen.take_changes());
    signature.add_value(key_reads_.value());
    signature.add_value(random.state());
    signature.add_value(allocated_);
    // The digest and the marks start afresh even when the result is empty, so each call covers
    // only what happened since the one before.
    key_reads_ = Digest{};
    const bool untouched = activity_ == activity_signed_ && !calendar_read_ && held_.none() &&
                           !keyboard.has_pending() && points_free_to_pass_over() > 0;
    activity_signed_ = activity_;
    calendar_read_ = false;
    if (!untouched) return std::nullopt;
    return signature.value();
}

std::uint64_t Machine::points_free_to_pass_over() const {
    return tap_ ? tap_->points_to_pass_over() : std::numeric_limits<std::uint64_t>::max();
}

void Machine::pass_over_points(std::uint64_t count) {
    // The spacing of key bytes is measured in points, so passing over them shortens that wait too.
    points_ += count;
    if (tap_) tap_->passed_over(count);
}

void Machine::report_mode(ScreenMode mode) {
    note_activity();
    on_mode(mode);
}

void Machine::report_tone(int hz) {
    note_activity();
    on_tone(hz, speaker.frequency());
}

void Machine::note_speaker_write(std::uint16_t port, std::uint8_t value) {
    if (tap_) tap_->speaker_written(points_, port, value);
}

void Machine::report_console(std::string_view text) {
    if (tap_) tap_->console_shown(text);
    note_activity();
    on_console(text);
}

void Machine::report_file_read(std::string_view name, bool found, std::string_view cause) {
    note_activity();
    on_file_read(name, found, cause);
}

void Machine::report_file_write(std::string_view name, std::span<const std::uint8_t> bytes,
                                bool written) {
    note_activity();
    on_file_write(name, bytes, written);
}

void Machine::report_exit(int status) {
    on_exit(status);
}

std::uint8_t* Machine::allocate(std::size_t bytes) {
    // Subtracting keeps a huge request from wrapping the sum: with 100 of 640 bytes taken, 540 fit
    // and 541 give null.
    if (bytes > setup.conventional_memory - allocated_) return nullptr;
    allocations_.push_back(std::make_unique<std::uint8_t[]>(bytes));
    allocated_ += bytes;
    return allocations_.back().get();
}

Machine& machine() {
    assert(running && "no machine is running the program");
    return *running;
}

}  // namespace platform
