#pragma once
// The window's key events as the PC keyboard would have sent them.
//
// The system's key repeat is dropped (the game's table only needs to know a key is down).
// Alt+Enter and F11 toggle fullscreen, F12 takes a screenshot; none of them reaches the game. When
// the window loses the focus, every key still down is let go, so that none sticks.

#include <SDL_scancode.h>

#include <bitset>
#include <cstdint>
#include <vector>

namespace platform {

class KeyboardInput {
  public:
    struct Result {
        std::vector<std::uint8_t> bytes;  // for the keyboard controller
        bool toggle_fullscreen = false;
        bool screenshot = false;
    };

    Result key(SDL_Scancode key, bool down, bool repeat, bool alt_held);
    // The break codes of every key still down.
    std::vector<std::uint8_t> release_all();

  private:
    std::bitset<SDL_NUM_SCANCODES> down_;
    std::bitset<SDL_NUM_SCANCODES> swallowed_;  // went down as a command of the window
};

}  // namespace platform
