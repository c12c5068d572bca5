#include "platform/sdl/real_machine.h"

#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

namespace platform {

namespace {
// A waiting screen sleeps this long at most between two looks at the keyboard.
constexpr std::int64_t idle_wait = 5'000'000;
// A loop that spins without waiting gives the processor away this often.
constexpr std::int64_t yield_interval = 1'000'000;
// The longest sleep inside a delay, and so the longest a quit request waits.
constexpr std::int64_t longest_sleep = 10'000'000;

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

void RealMachine::stop_if_asked() {
    if (quit_.load()) throw ProgramStopped{};
}

// The system lets a thread's sleeps end up to 50 us late by default; the game's pace needs
// better than that.
void use_precise_timers() {
    static thread_local const bool done = prctl(PR_SET_TIMERSLACK, 1000UL) == 0;
    (void)done;
}

void RealMachine::sleep_for(std::int64_t nanoseconds) {
    const timespec length{static_cast<time_t>(nanoseconds / 1'000'000'000),
                          static_cast<long>(nanoseconds % 1'000'000'000)};
    const std::int64_t before = now();
    clock_nanosleep(CLOCK_MONOTONIC, 0, &length, nullptr);
    lateness_.note(now() - before - nanoseconds);
}

void RealMachine::sleep_until(std::int64_t deadline) {
    use_precise_timers();
    std::unique_lock lock(wake_lock_);
    wake_.wait_until(lock, start_ + std::chrono::nanoseconds(deadline),
                     [&] { return quit_.load() || keyboard.has_pending(); });
}

void RealMachine::poll() {
    stop_if_asked();
    deliver_keyboard_interrupts();
    if (spinning_idle()) {
        // A screen that waits for a key: sleep until one comes.
        spinning_since_ = -1;
        sleep_until(now() + idle_wait);
        stop_if_asked();
        deliver_keyboard_interrupts();
        return;
    }
    const std::int64_t t = now();
    if (spinning_since_ < 0) spinning_since_ = t;
    if (t - spinning_since_ >= yield_interval) {
        spinning_since_ = t;
        std::this_thread::yield();
    }
}

void RealMachine::delay(std::int64_t nanoseconds) {
    spinning_since_ = -1;
    if (nanoseconds > 0) {
        note_activity();
        use_precise_timers();
        const std::int64_t deadline = now() + nanoseconds;
        for (std::int64_t left; (left = deadline - now()) > 0;) {
            stop_if_asked();
            const std::int64_t margin = lateness_.margin();
            if (left > margin) {
                // Sleep in short stretches, so that a quit request ends a long delay at once.
                sleep_for(std::min(left - margin, longest_sleep));
            } else {
                std::this_thread::yield();
            }
        }
    }
    stop_if_asked();
    deliver_keyboard_interrupts();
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
        quit_.store(true);
    }
    wake_.notify_all();
}

void RealMachine::connect_speaker(std::function<void(std::int64_t, double)> sink) {
    speaker_ = std::move(sink);
}

void RealMachine::on_tone(int /*hz*/, double frequency) {
    if (speaker_) speaker_(now(), frequency);
}

void RealMachine::on_console(std::string_view text) {
    // Console text in text mode also reaches the terminal (the closing line at EXIT, say).
    if (screen.mode() != ScreenMode::text) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace platform
