#pragma once
// The keyboard's events as the PC keyboard would have sent them, for the window and the page.
//
// The system's key repeat is dropped (the game's table only needs to know a key is down).
// Alt+Enter and F11 toggle fullscreen, F12 takes a screenshot; none of them reaches the game.
// When the window or the page loses the focus, every key still down is let go, so that none
// sticks.

#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/host/keyboard_map.h"

namespace platform {

class KeyboardInput {
  public:
    struct Result {
        std::vector<std::uint8_t> bytes;  // for the keyboard controller
        bool toggle_fullscreen = false;
        bool screenshot = false;
    };

    Result key(KeyUsage key, bool down, bool repeat, bool alt_held);
    // The break codes of every key still down.
    std::vector<std::uint8_t> release_all();

  private:
    std::bitset<usage::count> down_;
    std::bitset<usage::count> swallowed_;  // went down as a command of the window or page
};

}  // namespace platform
