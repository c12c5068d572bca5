#pragma once
// A gamepad as keys of the PC keyboard: the same bytes the keyboard sends for them, through
// the same keyboard controller, so the game cannot tell them apart.
//
//   d-pad, left stick  arrow keys          A  SPACE     B  ENTER     X  Z     Y  CTRL
//   Start              ESC                 Back  F1     left trigger  F5
//   left / right shoulder  N / Y           left / right stick pressed  F2 / F3
//
// The Guide button is left to the desktop, which takes it for its own menus.
//
// A key held by two controls (the d-pad and the stick) goes up once both let go; the stick and
// the trigger count as pushed past half way and as let go below a third, so that they do not
// chatter.

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

class GamepadInput {
  public:
    // The keyboard's bytes for a button or an axis of the pad.
    std::vector<std::uint8_t> button(SDL_GameControllerButton button, bool down);
    std::vector<std::uint8_t> axis(SDL_GameControllerAxis axis, std::int16_t value);
    // The break codes of every key the pad still holds (it was unplugged).
    std::vector<std::uint8_t> release_all();

    static constexpr std::int16_t push_threshold = 16384;
    static constexpr std::int16_t let_go_threshold = 10923;

  private:
    enum Control : std::uint32_t { dpad = 1, stick = 2, button_control = 4, trigger = 8 };
    // Holds or lets go of a key for one control; the bytes of a change of the key.
    void hold(SDL_Scancode key, Control control, bool held, std::vector<std::uint8_t>& out);

    std::array<std::uint32_t, SDL_NUM_SCANCODES> holders_{};
    // By axis: -1, 0, +1 for the stick, 0 or 1 for the trigger.
    std::array<int, SDL_CONTROLLER_AXIS_MAX> stick_direction_{};
};

}  // namespace platform
