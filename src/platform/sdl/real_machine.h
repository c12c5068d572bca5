#pragma once
// The real machine's game side: the clock is the computer's, delays are real time, and the
// hardware (the window, the keyboard, the sound) lives on another thread, which meets the game
// only here: in the keyboard's byte queue, the screen memory under its lock, the speaker's
// stamped changes and the quit request.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/machine.h"
#include "platform/sdl/wake_up_lateness.h"

namespace platform {

class RealMachine : public Machine {
  public:
    explicit RealMachine(MachineSetup setup);

    std::int64_t now() const override;
    std::int64_t calendar_seconds() const override;
    void poll() override;
    void delay(std::int64_t nanoseconds) override;

    // The hardware's side, from any thread.
    void key_bytes(const std::vector<std::uint8_t>& bytes);
    void request_quit();
    // Where the speaker's changes go: called on the game's thread with the machine's time.
    void connect_speaker(std::function<void(std::int64_t time, double frequency)> sink);

  protected:
    void on_tone(int hz, double frequency) override;
    void on_console(std::string_view text) override;

  private:
    void stop_if_asked();
    // Sleeps until the deadline or until woken by a key or the quit request.
    void sleep_until(std::int64_t deadline);
    // Sleeps about this long, and learns how late the wake-up came.
    void sleep_for(std::int64_t nanoseconds);

    const std::chrono::steady_clock::time_point start_;
    std::atomic<bool> quit_{false};
    std::mutex wake_lock_;
    std::condition_variable wake_;
    std::function<void(std::int64_t, double)> speaker_;
    std::int64_t spinning_since_ = -1;
    WakeUpLateness lateness_;
};

}  // namespace platform
