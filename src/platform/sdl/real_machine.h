#pragma once
// The real machine's game side: the clock is the computer's, delays are real time, and the
// hardware (the window, the keyboard, the sound) lives on another thread, which meets the game
// only here: in the keyboard's byte queue, the screen memory under its lock, the speaker's
// stamped changes, the game's pace and the quit request.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/host/deadline_clock.h"
#include "platform/host/game_pace.h"
#include "platform/machine.h"
#include "platform/sdl/wake_up_lateness.h"

namespace platform {

class RealMachine : public Machine {
  public:
    // Where a change of the speaker goes: the game time it takes effect at, the frequency, and
    // the moment of the computer's clock it was made at.
    using SpeakerSink =
        std::function<void(std::int64_t game_time, double frequency, std::int64_t made_at)>;

    explicit RealMachine(MachineSetup setup);

    // The computer's clock, in nanoseconds since the machine started.
    std::int64_t now() const override;
    std::int64_t calendar_seconds() const override;
    void poll() override;
    void delay(std::int64_t nanoseconds) override;

    // The game clock: the end of the last delay, in game time.
    std::int64_t game_clock() const { return clock_.time(); }
    GamePace& pace() { return pace_; }

    // The hardware's side, from any thread.
    void key_bytes(const std::vector<std::uint8_t>& bytes);
    void request_quit();
    // Called on the game's thread for every change of the speaker.
    void connect_speaker(SpeakerSink sink);
    // Called on the game's thread when the presence changes, for the hardware's thread to show
    // the screen again once the machine is seen.
    void on_presence_change(std::function<void()> listener);

  protected:
    void on_tone(int hz, double frequency) override;
    void on_console(std::string_view text) override;
    // Unseen, the delays take no time; unheard, the speaker is silent.
    void on_presence(Presence before) override;

  private:
    void stop_if_asked();
    // Sleeps until a key comes or the quit request, a quarter of a second at most.
    void wait_for_key();
    // Returns once the game time reaches `deadline`.
    void wait_until_game_time(std::int64_t deadline);
    // Sleeps until this time of the computer's clock, or the quit request.
    void sleep_until(std::int64_t until);
    // To the speaker's sink, stamped with the game clock.
    void send_tone(double frequency);

    const std::chrono::steady_clock::time_point start_;
    std::atomic<int> quit_{0};  // 1 once asked; the delays' sleeps wait on it
    static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
    std::mutex wake_lock_;
    std::condition_variable wake_;
    SpeakerSink speaker_;
    std::function<void()> presence_listener_;
    GamePace pace_;
    DeadlineClock clock_;
    WakeUpLateness lateness_;
};

}  // namespace platform
