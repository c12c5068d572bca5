#pragma once
// What a player does to the game in a window on SDL's dummy drivers, through SDL's own event
// queue; safe to call from any thread.

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

void push_key(SDL_Scancode key, bool down, std::uint32_t window);
// The window's close button.
void push_quit();

// A pad of SDL's own, plugged in, with every button and axis, and heard whether or not a window
// has the focus (the dummy driver's never has it).
struct VirtualPad {
    int index = -1;                    // its device index, to unplug it
    SDL_Joystick* joystick = nullptr;  // nullptr when SDL could not plug it in (SDL_GetError)
};
VirtualPad plug_in_virtual_pad();

// Whether `condition` came true within `patience`, looking every millisecond: for what no
// callback tells, such as SDL's view of a pad.
bool poll_until(const std::function<bool()>& condition,
                std::chrono::seconds patience = std::chrono::seconds(30));

// Closes the window if the run has not ended by itself in time, so that a lost key fails a
// test instead of hanging it (a waiting screen sleeps until a key comes).
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds patience);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Whether it had to close the window.
    bool fired();

  private:
    std::mutex lock_;
    std::condition_variable woken_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

struct TimedKey {
    double seconds;  // real seconds from the window's opening
    SDL_Scancode key;
    bool down;
};

// Types the keys at their real times, as a player would, then closes the window at `quit`
// seconds (if given).
class Player {
  public:
    void play(std::uint32_t window, std::vector<TimedKey> keys, double quit);
    ~Player();

  private:
    std::thread thread_;
};
