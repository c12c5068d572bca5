/*
 * Turns the window's key events into set 1 bytes or window commands. Two bitsets remember how each
 * held key went down, as a key for the game or as a command, and its release follows that record.
 */
#include "platform/sdl/keyboard_input.h"

#include "platform/sdl/keyboard_map.h"

namespace platform {

KeyboardInput::Result KeyboardInput::key(SDL_Scancode key, bool down, bool repeat, bool alt_held) {
    Result result;
    if (key < 0 || key >= SDL_NUM_SCANCODES) return result;
    const auto index = static_cast<std::size_t>(key);
    if (down) {
        // A key already held sends no second make code, even when the event is not flagged as a
        // repeat.
        if (repeat || down_[index] || swallowed_[index]) return result;
        const bool enter = key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
        if (key == SDL_SCANCODE_F11 || (enter && alt_held)) {
            swallowed_[index] = true;
            result.toggle_fullscreen = true;
            return result;
        }
        if (key == SDL_SCANCODE_F12) {
            swallowed_[index] = true;
            result.screenshot = true;
            return result;
        }
        down_[index] = true;
        result.bytes = set1_bytes(key, true);
        return result;
    }
    // The mark decides, not Alt: if Alt is let go before Enter, the game still gets no break code
    // for a press it never saw.
    if (swallowed_[index]) {
        swallowed_[index] = false;
        return result;
    }
    if (!down_[index]) return result;
    down_[index] = false;
    result.bytes = set1_bytes(key, false);
    return result;
}

std::vector<std::uint8_t> KeyboardInput::release_all() {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < down_.size(); ++i)
        if (down_[i]) {
            const std::vector<std::uint8_t> up = set1_bytes(static_cast<SDL_Scancode>(i), false);
            bytes.insert(bytes.end(), up.begin(), up.end());
        }
    down_.reset();
    swallowed_.reset();
    return bytes;
}

}  // namespace platform
