#pragma once
// The bot's hands and eyes: between frames, after a frame's delay, it looks at what the screen
// shows (where the aliens and their shots are) and presses or lets go of keys, as a player
// would.

#include <cstdint>

#include "platform/machine.h"

namespace playtest {

namespace scan_code {
constexpr std::uint8_t space = 0x39, left = 0x4B, right = 0x4D, enter = 0x1C, ctrl = 0x1D,
                       turbo = 0x2C;
}

// Reads of the key table with no delay between them, after which the bot takes a screen to wait
// for a key: more than a frame of play makes (9), fewer than the virtual machine's own count
// before it takes the program to wait (16). The practice course's hints, the pause and the game
// over are shown over the play screen, so its mode tells nothing.
constexpr int waiting_polls = 12;

class BotPlayer {
  public:
    explicit BotPlayer(platform::Machine& machine) : machine_(machine) {}

    // Presses or lets go of a key; nothing when it already is so.
    void hold(std::uint8_t key, bool down);
    // Decides this frame's keys from what the screen shows. After a game over it holds
    // `after_game_over` (ENTER leaves for the menu, CTRL plays the wave again).
    void decide(std::uint8_t after_game_over = scan_code::enter);
    // Lets go of every key it holds.
    void let_go();

  private:
    bool column_in_danger(std::int32_t ship) const;
    std::int32_t aim() const;

    platform::Machine& machine_;
    bool held_[256] = {};
};

}  // namespace playtest
