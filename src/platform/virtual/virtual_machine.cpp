/*
 * Runs a program on a clock that moves only in poll and delay, both through advance_to, which
 * takes the screenshots that fall due and ends the run by throwing ProgramStopped at the stop
 * time. Scripted keys and screenshots are sorted once, and an index into each list marks the next
 * one due. The on_ methods stamp what the program does with the present virtual time and pass it
 * to the text trace, the event list and the speaker recording, each of them optional.
 */
#include "platform/virtual/virtual_machine.h"

#include <algorithm>
#include <limits>

namespace platform {

// The base class takes its part of the setup before the whole is moved into setup_. Stable sorting
// keeps keys or screenshots of equal time in the order given, and the indexes rely on sorted
// times.
VirtualMachine::VirtualMachine(VirtualSetup virtual_setup)
    : Machine(virtual_setup.machine), setup_(std::move(virtual_setup)) {
    std::stable_sort(setup_.keys.begin(), setup_.keys.end(),
                     [](const ScriptedByte& a, const ScriptedByte& b) { return a.time < b.time; });
    std::stable_sort(setup_.screenshots.begin(), setup_.screenshots.end(),
                     [](const Screenshot& a, const Screenshot& b) { return a.time < b.time; });
    if (setup_.trace) trace_ = std::make_unique<Trace>(*setup_.trace);
}

std::int64_t VirtualMachine::calendar_seconds() const {
    return setup_.clock_start + now_ / 1'000'000'000;
}

void VirtualMachine::receive_scripted_bytes() {
    while (next_key_ < setup_.keys.size() && setup_.keys[next_key_].time <= now_)
        keyboard.receive(setup_.keys[next_key_++].byte);
}

// The largest value means that no key is left and no stop time is set. Keys already due must have
// been received first, or the answer could lie in the past.
std::int64_t VirtualMachine::next_wake_up() const {
    std::int64_t wake = std::numeric_limits<std::int64_t>::max();
    if (next_key_ < setup_.keys.size()) wake = setup_.keys[next_key_].time;
    if (setup_.until) wake = std::min(wake, *setup_.until);
    return wake;
}

void VirtualMachine::poll() {
    receive_scripted_bytes();
    deliver_keyboard_interrupt();
    const std::optional<std::uint64_t> signature = poll_signature();
    if (spinning_idle()) {
        // Nothing has changed for a while and nothing will until the next byte arrives.
        loops_.reset();
        const std::int64_t wake = next_wake_up();
        // With no key and no stop time to come, an idle program would wait for ever, so the run
        // ends here.
        if (wake == std::numeric_limits<std::int64_t>::max()) throw ProgramStopped{};
        // A wake-up no more than one poll away is reached by the ordinary step below.
        if (wake > now_ + poll_cost) {
            ++skipped_waits_;
            advance_to(wake);
            receive_scripted_bytes();
            deliver_keyboard_interrupt();
            return;
        }
    }
    if (signature && setup_.pass_over_loops) {
        // The watch is not reset after a jump of whole rounds: the next poll point is still the
        // one its history expects.
        if (const std::size_t round = loops_.see(*signature)) pass_over_rounds(round);
    } else {
        // A poll without a signature breaks the run of comparable points, so a round may not be
        // matched across it.
        loops_.reset();
    }
    advance_to(now_ + poll_cost);
}

void VirtualMachine::pass_over_rounds(std::size_t round) {
    // Every point passed over is a poll, one poll cost long. The rounds end a poll before
    // anything is due, so that the program, one round on from here in the same state, meets
    // it at the poll it would have; and before whatever a tap must see.
    constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
    std::int64_t due = next_wake_up();
    if (next_screenshot_ < setup_.screenshots.size())
        due = std::min(due, setup_.screenshots[next_screenshot_].time);
    const std::uint64_t free_points = points_free_to_pass_over();
    std::uint64_t rounds = free_points / round;
    // Neither time nor points set a limit here, so there is no number of rounds to choose; the
    // program goes on poll by poll.
    if (due == never && free_points == std::numeric_limits<std::uint64_t>::max())
        return;  // a loop that nothing will ever break
    const std::int64_t round_length = static_cast<std::int64_t>(round) * poll_cost;
    if (due != never) {
        // The poll in progress still adds its own cost after the jump, and the 1 keeps even that
        // short of the due time. With a round of 4 points (4000 ns) and something due in 10000 ns,
        // the room is 8999, so 2 rounds pass; the poll then ends at 9000.
        const std::int64_t room = due - now_ - poll_cost - 1;
        rounds = std::min(
            rounds, room < round_length ? 0 : static_cast<std::uint64_t>(room / round_length));
    }
    if (rounds == 0) return;
    const std::uint64_t points = rounds * round;
    pass_over_points(points);
    passed_over_points_ += points;
    advance_to(now_ + static_cast<std::int64_t>(rounds) * round_length);
}

// A delay breaks any loop being watched, even one of zero length. Zero moves no time and counts as
// no activity, yet bytes already due are still received and delivered.
void VirtualMachine::delay(std::int64_t nanoseconds) {
    loops_.reset();
    if (nanoseconds > 0) {
        note_activity();
        advance_to(now_ + nanoseconds);
    }
    receive_scripted_bytes();
    deliver_keyboard_interrupts_after(nanoseconds);
}

void VirtualMachine::advance_to(std::int64_t time) {
    if (setup_.until && time >= *setup_.until) {
        // The bound is exclusive, so the 1 includes a screenshot set for the stop time itself.
        take_screenshots_before(*setup_.until + 1);
        now_ = *setup_.until;
        throw ProgramStopped{};
    }
    // Screenshots come before the clock moves, while the screen is still as it was during the time
    // being crossed. One set for exactly the new time waits for the next advance, so it shows what
    // the program draws at that moment.
    take_screenshots_before(time);
    now_ = time;
}

void VirtualMachine::take_screenshots_before(std::int64_t time) {
    while (next_screenshot_ < setup_.screenshots.size() &&
           setup_.screenshots[next_screenshot_].time < time) {
        const Screenshot& shot = setup_.screenshots[next_screenshot_++];
        taken_.emplace_back(shot, screen_image(screen.picture()));
    }
}

// The pointer holds only until the next event is added, since the list may then move its elements;
// callers fill it in at once.
TraceEvent* VirtualMachine::new_trace_event(TraceEvent::Kind kind) {
    if (!setup_.trace_events) return nullptr;
    TraceEvent& event = setup_.trace_events->emplace_back();
    event.kind = kind;
    event.time = now_;
    return &event;
}

void VirtualMachine::on_mode(ScreenMode mode) {
    if (trace_) trace_->mode(now_, mode_name(mode));
    if (TraceEvent* event = new_trace_event(TraceEvent::Kind::mode)) event->text = mode_name(mode);
}

void VirtualMachine::on_tone(int hz, double frequency) {
    if (setup_.record_speaker) recording_.change(now_, frequency);
    if (trace_) trace_->tone(now_, hz, frequency);
    if (TraceEvent* event = new_trace_event(TraceEvent::Kind::tone)) {
        event->hz = hz;
        event->frequency = frequency;
    }
}

void VirtualMachine::on_console(std::string_view text) {
    if (trace_) trace_->console(now_, text);
    if (TraceEvent* event = new_trace_event(TraceEvent::Kind::console)) event->text = text;
}

void VirtualMachine::on_file_read(std::string_view name, bool found, std::string_view cause) {
    if (trace_) trace_->file_read(now_, name, found, cause);
    if (TraceEvent* event = new_trace_event(TraceEvent::Kind::file_read)) {
        event->text = name;
        event->done = found;
        event->cause = cause;
    }
}

void VirtualMachine::on_file_write(std::string_view name, std::span<const std::uint8_t> bytes,
                                   bool written) {
    if (trace_) trace_->file_write(now_, name, bytes, written);
    if (TraceEvent* event = new_trace_event(TraceEvent::Kind::file_write)) {
        event->text = name;
        event->bytes.assign(bytes.begin(), bytes.end());
        event->done = written;
    }
}

void VirtualMachine::on_exit(int status) {
    // The clock does not move again after the exit, so a screenshot due at this very moment is
    // taken now; later ones are not taken.
    take_screenshots_before(now_ + 1);
    if (trace_) trace_->exit(now_, status);
    if (TraceEvent* event = new_trace_event(TraceEvent::Kind::exit)) event->status = status;
}

}  // namespace platform
