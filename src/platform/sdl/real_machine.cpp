#include "platform/sdl/real_machine.h"

#include <linux/futex.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <thread>

namespace platform {

namespace {

// The longest sleep inside a delay before the game thread looks at the pace again.
constexpr std::int64_t longest_sleep = 50'000'000;
// The longest a waiting screen sleeps without a key.
constexpr std::int64_t longest_key_wait = 250'000'000;

// The system lets a thread's sleeps end up to 50 us late by default; the game's pace needs
// better than that.
void use_precise_timers() {
    static thread_local const bool done = prctl(PR_SET_TIMERSLACK, 1000UL) == 0;
    (void)done;
}

}  // namespace

RealMachine::RealMachine(MachineSetup machine_setup)
    : Machine(std::move(machine_setup)), start_(std::chrono::steady_clock::now()) {}

std::int64_t RealMachine::now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start_)
        .count();
}

std::int64_t RealMachine::calendar_seconds() const {
    return std::time(nullptr);
}

void RealMachine::sleep_until(std::int64_t until) {
    // One system call: a condition variable's wait costs its locks and a wake-up call each
    // time, and the game sleeps 25 times a second even when nobody watches.
    const auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        start_.time_since_epoch() + std::chrono::nanoseconds(until))
                        .count();
    const timespec deadline{static_cast<time_t>(at / 1'000'000'000),
                            static_cast<long>(at % 1'000'000'000)};
    // The steady clock is the monotonic one, as the wait's own clock.
    syscall(SYS_futex, reinterpret_cast<int*>(&quit_), FUTEX_WAIT_BITSET_PRIVATE, 0, &deadline,
            nullptr, FUTEX_BITSET_MATCH_ANY);
}

void RealMachine::stop_if_asked() {
    if (quit_.load()) throw ProgramStopped{};
}

void RealMachine::wait_for_key() {
    // A look now and then all the same, for a screen that watches the calendar clock.
    std::unique_lock lock(wake_lock_);
    wake_.wait_for(lock, std::chrono::nanoseconds(longest_key_wait),
                   [&] { return quit_.load() || keyboard.has_pending(); });
}

void RealMachine::wait_until_game_time(std::int64_t deadline) {
    use_precise_timers();
    // A delay too short to sleep watches the clock instead: a sleep this short would end late,
    // and the speed detection counts delays of one unit. A longer one sleeps, and sleeps again
    // if the game's pace moved its end while it slept.
    const bool too_short = pace_.clock_time(deadline) - now() <= lateness_.margin();
    for (;;) {
        stop_if_asked();
        const std::int64_t t = now();
        const std::int64_t left = pace_.clock_time(deadline) - t;
        if (left <= 0) return;
        if (too_short) {
            std::this_thread::yield();
            continue;
        }
        const std::int64_t length = std::min(left, longest_sleep);
        sleep_until(t + length);
        lateness_.note(now() - t - length);
    }
}

void RealMachine::poll() {
    stop_if_asked();
    deliver_keyboard_interrupt();
    if (spinning_idle()) {
        // A screen that waits for a key and changes nothing else: sleep until one comes.
        wait_for_key();
        stop_if_asked();
        deliver_keyboard_interrupt();
    }
}

void RealMachine::delay(std::int64_t nanoseconds) {
    if (nanoseconds > 0) {
        note_activity();
        if (presence() != Presence::unseen)
            wait_until_game_time(clock_.begin_delay(nanoseconds, pace_.game_time(now())));
    }
    stop_if_asked();
    deliver_keyboard_interrupts_after(nanoseconds);
}

void RealMachine::key_bytes(const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t byte : bytes)
        keyboard.receive(byte);
    { std::lock_guard guard(wake_lock_); }
    wake_.notify_all();
}

void RealMachine::request_quit() {
    {
        std::lock_guard guard(wake_lock_);
        quit_.store(1);
    }
    wake_.notify_all();
    syscall(SYS_futex, reinterpret_cast<int*>(&quit_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
            nullptr, 0);
}

void RealMachine::connect_speaker(SpeakerSink sink) {
    speaker_ = std::move(sink);
}

void RealMachine::on_presence_change(std::function<void()> listener) {
    presence_listener_ = std::move(listener);
}

void RealMachine::send_tone(double frequency) {
    const std::int64_t t = now();
    const std::int64_t stamp = clock_.stamp(pace_.game_time(t));
    if (speaker_) speaker_(stamp, frequency, t);
}

void RealMachine::on_tone(int /*hz*/, double frequency) {
    if (presence() == Presence::seen_and_heard) send_tone(frequency);
}

void RealMachine::on_presence(Presence before) {
    // The game clock goes on from now, after a stretch that took no time.
    if (before == Presence::unseen) clock_.start_again(pace_.game_time(now()));
    const bool heard = presence() == Presence::seen_and_heard;
    if (heard != (before == Presence::seen_and_heard)) send_tone(heard ? speaker.frequency() : 0);
    if (presence_listener_) presence_listener_();
}

void RealMachine::on_console(std::string_view text) {
    // Console text in text mode also reaches the terminal (the closing line at EXIT, say).
    // Not while a seek passes over the run: only what is shown.
    if (screen.mode() != ScreenMode::text || presence() == Presence::unseen) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace platform
