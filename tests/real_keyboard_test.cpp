// The window's keyboard: SDL's keys become the bytes of a PC keyboard.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/host/keyboard_input.h"
#include "platform/host/keyboard_map.h"
#include "platform/sdl/key_usage.h"
#include "platform/sdl/viewer_input.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// In these bytes a release repeats the press with 0x80 added to the key's own byte: Enter is 0x1C
// down and 0x9C up. A prefix 0xE0 is sent unchanged both ways, and it alone tells the keypad's
// Enter from the main one, the right Ctrl from the left, and the arrows from the keypad's digits.
TEST(RealKeyboard, ScanCodesBecomeTheBytesOfAPcKeyboard) {
    struct Case {
        SDL_Scancode key;
        Bytes down, up;
    };
    // Three rows break the pattern. Pause sends its press and release codes together when it goes
    // down, so letting go sends nothing. Print Screen is two prefixed pairs, and its release
    // undoes them in reverse order: 0x37 goes up before 0x2A. F13 has no code here, and must give
    // an empty list rather than a wrong byte.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
        {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
        {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
        {SDL_SCANCODE_LCTRL, {0x1D}, {0x9D}},
        {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
        {SDL_SCANCODE_KP_4, {0x4B}, {0xCB}},
        {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
        {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
        {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
        {SDL_SCANCODE_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
        {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
        {SDL_SCANCODE_Z, {0x2C}, {0xAC}},
        {SDL_SCANCODE_Y, {0x15}, {0x95}},
        {SDL_SCANCODE_N, {0x31}, {0xB1}},
        {SDL_SCANCODE_F1, {0x3B}, {0xBB}},
        {SDL_SCANCODE_F5, {0x3F}, {0xBF}},
        {SDL_SCANCODE_F12, {0x58}, {0xD8}},
        {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
        {SDL_SCANCODE_PRINTSCREEN, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
        {SDL_SCANCODE_F13, {}, {}},
    };
    for (const Case& c : cases) {
        // The SDL scancode goes through key_usage first; set1_bytes sees only that usage and the
        // direction, so a wrong entry in either table fails here.
        EXPECT_EQ(platform::set1_bytes(platform::key_usage(c.key), true), c.down)
            << SDL_GetScancodeName(c.key);
        EXPECT_EQ(platform::set1_bytes(platform::key_usage(c.key), false), c.up)
            << SDL_GetScancodeName(c.key);
    }
}

// One KeyboardInput serves the whole test because what a release gives depends on the press before
// it, so the calls can't be reordered freely. After the key come three flags: down, repeat, and
// Alt held.
TEST(RealKeyboard, RepeatsAndTheWindowsCommandsNeverReachTheGame) {
    platform::KeyboardInput keys;
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_SPACE), true, false, false).bytes,
              Bytes{0x39});
    // A repeat gives no bytes but leaves the key held, so the release after it still sends 0xB9.
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_SPACE), true, true, false).bytes, Bytes{});
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_SPACE), false, false, false).bytes,
              Bytes{0xB9});

    // With Alt held, Enter switches fullscreen and is swallowed. Its release comes with the Alt
    // flag off, as when Alt is let go first, so the swallowing has to be remembered from the press
    // and can't be worked out from Alt at the release.
    const auto alt_enter = keys.key(platform::key_usage(SDL_SCANCODE_RETURN), true, false, true);
    EXPECT_TRUE(alt_enter.toggle_fullscreen);
    EXPECT_EQ(alt_enter.bytes, Bytes{});
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_RETURN), false, false, false).bytes,
              Bytes{})
        << "the release of a swallowed Enter reached the game";
    const auto f11 = keys.key(platform::key_usage(SDL_SCANCODE_F11), true, false, false);
    EXPECT_TRUE(f11.toggle_fullscreen);
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_F11), false, false, false).bytes, Bytes{});
    // Swallowing lasts for one press only: a plain Enter afterwards sends its byte again.
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_RETURN), true, false, false).bytes,
              Bytes{0x1C});

    const auto f12 = keys.key(platform::key_usage(SDL_SCANCODE_F12), true, false, false);
    EXPECT_TRUE(f12.screenshot);
    EXPECT_EQ(f12.bytes, Bytes{});
    // Holding F12 down must take one screenshot, not one for each repeat.
    EXPECT_FALSE(keys.key(platform::key_usage(SDL_SCANCODE_F12), true, true, false).screenshot)
        << "a repeat";
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_F12), false, false, false).bytes, Bytes{});
}

TEST(RealKeyboard, LosingTheFocusLetsGoOfEveryKey) {
    platform::KeyboardInput keys;
    keys.key(platform::key_usage(SDL_SCANCODE_LEFT), true, false, false);
    keys.key(platform::key_usage(SDL_SCANCODE_LCTRL), true, false, false);
    // The order in which keys are let go is left open, so the bytes are sorted before comparing:
    // Left gives 0xE0 0xCB and Ctrl gives 0x9D, which sort to 0x9D, 0xCB, 0xE0. The sort also
    // means that the prefix's place isn't checked here.
    Bytes released = keys.release_all();
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (Bytes{0x9D, 0xCB, 0xE0}));
    // The first call also forgets the held keys. A second call, or the real release arriving late,
    // therefore finds nothing to let go of.
    EXPECT_EQ(keys.release_all(), Bytes{});
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_LEFT), false, false, false).bytes, Bytes{})
        << "a key released twice";
}

}  // namespace

// A watched replay: the keys and the pad's buttons are the viewer's commands; the window's own
// keys do what they do in play; a key's repeats and its release ask nothing.
TEST(RealKeyboard, AWatchedReplaysKeysAndPadButtonsAreTheViewers) {
    using platform::ViewerCommand;
    const auto key = [](SDL_Scancode scancode, bool down, bool repeat, Uint16 mod) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = scancode;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.mod = mod;
        return event;
    };
    const auto button = [](SDL_GameControllerButton pad_button) {
        SDL_Event event{};
        event.type = SDL_CONTROLLERBUTTONDOWN;
        event.cbutton.button = static_cast<Uint8>(pad_button);
        return event;
    };
    struct Case {
        const char* what;
        SDL_Event event;
        ViewerCommand command;
        // Both flags default to false and are checked in each row, so a row that leaves them out
        // also asserts that its event asks for neither.
        bool fullscreen = false, screenshot = false;
    };
    const Case cases[] = {
        {"SPACE", key(SDL_SCANCODE_SPACE, true, false, 0), ViewerCommand::pause},
        {"SPACE repeated", key(SDL_SCANCODE_SPACE, true, true, 0), ViewerCommand::none},
        {"SPACE let go", key(SDL_SCANCODE_SPACE, false, false, 0), ViewerCommand::none},
        {"RIGHT", key(SDL_SCANCODE_RIGHT, true, false, 0), ViewerCommand::four_times},
        {"ESC", key(SDL_SCANCODE_ESCAPE, true, false, 0), ViewerCommand::leave},
        {"F12", key(SDL_SCANCODE_F12, true, false, 0), ViewerCommand::none, false, true},
        {"F11", key(SDL_SCANCODE_F11, true, false, 0), ViewerCommand::none, true},
        {"Alt+Enter", key(SDL_SCANCODE_RETURN, true, false, KMOD_LALT), ViewerCommand::none, true},
        {"pad A", button(SDL_CONTROLLER_BUTTON_A), ViewerCommand::pause},
        {"pad Start", button(SDL_CONTROLLER_BUTTON_START), ViewerCommand::pause},
        {"pad B", button(SDL_CONTROLLER_BUTTON_B), ViewerCommand::four_times},
        {"pad left", button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), ViewerCommand::back},
        {"pad right", button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), ViewerCommand::forward},
        {"pad up", button(SDL_CONTROLLER_BUTTON_DPAD_UP), ViewerCommand::faster},
        {"pad down", button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), ViewerCommand::slower},
        {"pad left shoulder", button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), ViewerCommand::last_wave},
        {"pad right shoulder", button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER),
         ViewerCommand::next_wave},
        {"pad Back", button(SDL_CONTROLLER_BUTTON_BACK), ViewerCommand::leave},
        {"pad X", button(SDL_CONTROLLER_BUTTON_X), ViewerCommand::none},
    };
    for (const Case& c : cases) {
        // A new ViewerInput for each row keeps a key held in one row from changing the next.
        platform::ViewerInput input;
        // A repeat or a release follows a press in real use, so that press is sent first and its
        // result dropped. Only the second event is judged.
        if (c.event.type == SDL_KEYUP || c.event.key.repeat)  // held down first
            input.event(key(c.event.key.keysym.scancode, true, false, 0));
        const platform::ViewerInput::Result result = input.event(c.event);
        EXPECT_EQ(result.command, c.command) << c.what;
        EXPECT_EQ(result.toggle_fullscreen, c.fullscreen) << c.what;
        EXPECT_EQ(result.screenshot, c.screenshot) << c.what;
    }
}
