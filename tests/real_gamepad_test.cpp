// The gamepad: its buttons and sticks give the keyboard's bytes.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/host/keyboard_map.h"
#include "platform/sdl/gamepad_input.h"
#include "platform/sdl/key_usage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Compares the pad with the keyboard's own table instead of literal bytes, so a button must give
// exactly what its key gives, prefix bytes included.
TEST(RealGamepad, ThePadGivesTheKeyboardsBytes) {
    platform::GamepadInput pad;
    struct Case {
        SDL_GameControllerButton button;
        SDL_Scancode key;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_SCANCODE_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_SCANCODE_RIGHT},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_SCANCODE_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_SCANCODE_DOWN},
        {SDL_CONTROLLER_BUTTON_A, SDL_SCANCODE_SPACE},
        {SDL_CONTROLLER_BUTTON_B, SDL_SCANCODE_RETURN},
        {SDL_CONTROLLER_BUTTON_X, SDL_SCANCODE_Z},
        {SDL_CONTROLLER_BUTTON_Y, SDL_SCANCODE_LCTRL},
        {SDL_CONTROLLER_BUTTON_START, SDL_SCANCODE_ESCAPE},
        {SDL_CONTROLLER_BUTTON_BACK, SDL_SCANCODE_F1},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_SCANCODE_N},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_SCANCODE_Y},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_SCANCODE_F2},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_SCANCODE_F3},
    };
    // One pad serves the whole table, so a button left held by one case would disturb the next;
    // hence press, repeated press and release.
    for (const Case& c : cases) {
        EXPECT_EQ(pad.button(c.button, true),
                  platform::set1_bytes(platform::key_usage(c.key), true))
            << SDL_GameControllerGetStringForButton(c.button);
        EXPECT_EQ(pad.button(c.button, true), Bytes{}) << "held already";
        EXPECT_EQ(pad.button(c.button, false),
                  platform::set1_bytes(platform::key_usage(c.key), false))
            << SDL_GameControllerGetStringForButton(c.button);
    }
    // Buttons without a key give an empty list, not an error.
    EXPECT_EQ(pad.button(SDL_CONTROLLER_BUTTON_PADDLE1, true), Bytes{});
    EXPECT_EQ(pad.button(SDL_CONTROLLER_BUTTON_GUIDE, true), Bytes{}) << "the desktop's button";
}

// The trigger has two thresholds: it goes down somewhere between 12000 and 20000, and up somewhere
// between 12000 and 5000. A value in the gap keeps the state it had.
TEST(RealGamepad, TheLeftTriggerIsF5WithoutChatter) {
    platform::GamepadInput pad;
    const Bytes f5_down{0x3F}, f5_up{0xBF};
    struct Step {
        SDL_GameControllerAxis axis;
        std::int16_t value;
        Bytes expected;
    };
    // The order matters, as the state carries over: 12000 gives nothing both times, first because
    // the key is up, later because it is still down.
    const Step steps[] = {
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 12000, {}},       // not half way
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000, f5_down},  // pulled
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {}},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 12000, {}},  // not yet let go: no chatter
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 5000, f5_up},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, {}},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, {}},  // the right trigger does nothing
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, f5_down},
    };
    for (const Step& step : steps)
        EXPECT_EQ(pad.axis(step.axis, step.value), step.expected)
            << SDL_GameControllerGetStringForAxis(step.axis) << " at " << step.value;
    // The last step left F5 down, so unplugging has to send its release or the game would see the
    // key held for good.
    EXPECT_EQ(pad.release_all(), f5_up) << "unplugged with the trigger pulled";
}

// Stick and d-pad can hold the same arrow. The press is sent by the first of them to take it and
// the release by the last to let go.
TEST(RealGamepad, TheStickIsTheArrowsWithoutChatterAndSharesThemWithTheDpad) {
    platform::GamepadInput pad;
    const Bytes left_down{0xE0, 0x4B}, left_up{0xE0, 0xCB}, right_down{0xE0, 0x4D},
        right_up{0xE0, 0xCD};
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -12000), Bytes{}) << "not half way";
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -20000), left_down);
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -12000), Bytes{}) << "chatter";
    EXPECT_EQ(pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), Bytes{}) << "held by the stick";
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0), Bytes{}) << "still held by the d-pad";
    EXPECT_EQ(pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false), left_up);
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768), left_down);
    // A jump from one end to the other must release LEFT before it presses RIGHT, in a single
    // call, so that the two are not held together.
    Bytes across = left_up;
    across.insert(across.end(), right_down.begin(), right_down.end());
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767), across) << "from left to right";
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767), (Bytes{0xE0, 0x50}));
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767), Bytes{}) << "the right stick";
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    // Held here are RIGHT, DOWN and SPACE: E0 CD, E0 D0 and B9. Sorting makes the check
    // independent of the order in which they are let go.
    Bytes released = pad.release_all();
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (Bytes{0xB9, 0xCD, 0xD0, 0xE0, 0xE0}));
    EXPECT_EQ(pad.release_all(), Bytes{});
    // The stick has not moved since, yet its position counts as a new press: release_all also
    // forgot where the stick was.
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767), right_down) << "after unplugging";
    (void)right_up;
}

}  // namespace
