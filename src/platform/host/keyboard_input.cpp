/*
 * Turns key events into scan code bytes or window commands, remembering for each key whether its
 * press was sent on or swallowed, so that its release is treated alike.
 */
#include "platform/host/keyboard_input.h"

namespace platform {

KeyboardInput::Result KeyboardInput::key(KeyUsage key, bool down, bool repeat, bool alt_held) {
    Result result;
    if (key >= usage::count) return result;
    const std::size_t index = key;
    if (down) {
        if (repeat || down_[index] || swallowed_[index]) return result;
        const bool enter = key == usage::enter || key == usage::keypad_enter;
        // Only the press is tested for Alt: the later release of Enter is recognised by its
        // `swallowed_` bit, even if Alt has gone up first.
        if (key == usage::f11 || (enter && alt_held)) {
            swallowed_[index] = true;
            result.toggle_fullscreen = true;
            return result;
        }
        if (key == usage::f12) {
            swallowed_[index] = true;
            result.screenshot = true;
            return result;
        }
        down_[index] = true;
        result.bytes = set1_bytes(key, true);
        return result;
    }
    if (swallowed_[index]) {
        swallowed_[index] = false;
        return result;
    }
    // A release without a recorded press, such as one arriving after `release_all`, sends nothing.
    if (!down_[index]) return result;
    down_[index] = false;
    result.bytes = set1_bytes(key, false);
    return result;
}

std::vector<std::uint8_t> KeyboardInput::release_all() {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < down_.size(); ++i)
        if (down_[i]) {
            const std::vector<std::uint8_t> up = set1_bytes(static_cast<KeyUsage>(i), false);
            bytes.insert(bytes.end(), up.begin(), up.end());
        }
    down_.reset();
    swallowed_.reset();
    return bytes;
}

}  // namespace platform
