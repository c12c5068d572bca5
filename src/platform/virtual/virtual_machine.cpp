#include "platform/virtual/virtual_machine.h"

#include <algorithm>
#include <limits>

namespace platform {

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

void VirtualMachine::feed_keyboard() {
    while (next_key_ < setup_.keys.size() && setup_.keys[next_key_].time <= now_)
        keyboard.receive(setup_.keys[next_key_++].byte);
    deliver_keyboard_interrupts();
}

std::int64_t VirtualMachine::next_wake_up() const {
    std::int64_t wake = std::numeric_limits<std::int64_t>::max();
    if (next_key_ < setup_.keys.size()) wake = setup_.keys[next_key_].time;
    if (setup_.until) wake = std::min(wake, *setup_.until);
    return wake;
}

void VirtualMachine::poll() {
    feed_keyboard();
    if (spinning_idle()) {
        // Nothing has changed for a while and nothing will until the next byte arrives.
        const std::int64_t wake = next_wake_up();
        if (wake == std::numeric_limits<std::int64_t>::max()) throw ProgramStopped{};
        if (wake > now_ + poll_cost) {
            ++skipped_waits_;
            advance_to(wake);
            feed_keyboard();
            return;
        }
    }
    advance_to(now_ + poll_cost);
}

void VirtualMachine::delay(std::int64_t nanoseconds) {
    if (nanoseconds > 0) {
        note_activity();
        advance_to(now_ + nanoseconds);
    }
    feed_keyboard();
}

void VirtualMachine::advance_to(std::int64_t time) {
    if (setup_.until && time >= *setup_.until) {
        take_screenshots_before(*setup_.until + 1);
        now_ = *setup_.until;
        throw ProgramStopped{};
    }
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

void VirtualMachine::on_mode(ScreenMode mode) {
    if (trace_) trace_->mode(now_, mode_name(mode));
}

void VirtualMachine::on_tone(int hz, double frequency) {
    if (setup_.record_speaker) recording_.change(now_, frequency);
    if (trace_) trace_->tone(now_, hz, frequency);
}

void VirtualMachine::on_console(std::string_view text) {
    if (trace_) trace_->console(now_, text);
}

void VirtualMachine::on_file_read(std::string_view name, bool found) {
    if (trace_) trace_->file_read(now_, name, found);
}

void VirtualMachine::on_file_write(std::string_view name, std::span<const std::uint8_t> bytes,
                                   bool written) {
    if (trace_) trace_->file_write(now_, name, bytes, written);
}

void VirtualMachine::on_exit(int status) {
    take_screenshots_before(now_ + 1);
    if (trace_) trace_->exit(now_, status);
}

}  // namespace platform
