#pragma once
// The web machine: the game in a browser page, on the page's only thread. The game's stack is
// put aside whenever it waits (in a delay, or on a screen that waits for a key), and the page
// then draws the screen, takes the keys and feeds the sound; it never keeps the thread for
// more than a few milliseconds.

#include <cstdint>
#include <vector>

#include "platform/host/deadline_clock.h"
#include "platform/host/game_pace.h"
#include "platform/host/keyboard_input.h"
#include "platform/host/sound_timeline.h"
#include "platform/machine.h"

namespace platform {

class WebMachine : public Machine {
  public:
    explicit WebMachine(MachineSetup setup);

    // The browser's clock, since the machine started.
    std::int64_t now() const override;
    // The game's time: the browser's clock at the sound device's pace.
    std::int64_t game_now() const { return pace_.game_time(now()); }
    std::int64_t calendar_seconds() const override;
    void poll() override;
    void delay(std::int64_t nanoseconds) override;

    // The page's side, called while the game waits.
    // A key of the browser's keyboard; whether it asks for fullscreen on or off.
    bool key(KeyUsage key, bool down, bool repeat, bool alt_held);
    // The page lost the focus: every key still down goes up.
    void release_keys();
    // Sound starts (the browser allows it only after a key or a click).
    void start_sound();
    // The page takes the screen to show it; the next change asks it again.
    void screen_taken() { show_asked_ = false; }

  protected:
    void on_tone(int hz, double frequency) override;
    void on_key_delivered(std::uint8_t byte) override;
    void on_console(std::string_view text) override;
    void on_file_write(std::string_view name, std::span<const std::uint8_t> bytes,
                       bool written) override;
    // Unseen, the delays take no time and the page is not asked to show anything; unheard,
    // the speaker is silent.
    void on_presence(Presence before) override;

  private:
    // Waits until the game time `deadline`, giving the thread to the page meanwhile.
    void wait_until(std::int64_t deadline);
    void yield_if_due();
    void send_key_bytes(const std::vector<std::uint8_t>& bytes);
    // Looks at the sound device, at most every 10 ms unless `at_once` (as often as a window's
    // sound callbacks come): the game's pace follows it, and after a long silence it rests (a
    // running sound device costs the browser several per cent of a core); the next tone wakes it.
    void look_at_sound(bool at_once);
    void send_tone(double frequency);

    const double start_ms_;
    const double calendar_start_;
    GamePace pace_;
    DeadlineClock clock_;
    std::int64_t last_yield_ = 0;
    KeyboardInput keys_;
    SoundTimeline timeline_{pace_};
    bool sound_on_ = false;
    bool device_running_ = false;
    bool sent_since_mapped_ = false;  // a tone was sent since the timeline was last mapped
    std::int64_t last_sound_look_ = 0;
    std::int64_t silent_since_ = 0;  // the last change to silence; -1 while the speaker sounds
    bool show_asked_ = false;
    std::uint64_t key_bytes_received_ = 0;
    std::uint64_t key_bytes_taken_ = 0;
};

}  // namespace platform
