/*
 * Turns a controller's buttons, left stick and left trigger into keyboard bytes, returning none
 * when no key changes state. Button and axis events both go through hold, which keeps a mask per
 * key of the controls holding it and emits bytes only as that mask becomes empty or stops being
 * so. The last direction of each axis is remembered as well, because what a value means between
 * the thresholds depends on it.
 */
#include "platform/sdl/gamepad_input.h"

#include "platform/sdl/key_usage.h"

namespace platform {

namespace {

SDL_Scancode key_of(SDL_GameControllerButton button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return SDL_SCANCODE_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return SDL_SCANCODE_RIGHT;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return SDL_SCANCODE_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return SDL_SCANCODE_DOWN;
        case SDL_CONTROLLER_BUTTON_A:
            return SDL_SCANCODE_SPACE;
        case SDL_CONTROLLER_BUTTON_B:
            return SDL_SCANCODE_RETURN;
        case SDL_CONTROLLER_BUTTON_X:
            return SDL_SCANCODE_Z;
        case SDL_CONTROLLER_BUTTON_Y:
            return SDL_SCANCODE_LCTRL;
        case SDL_CONTROLLER_BUTTON_START:
            return SDL_SCANCODE_ESCAPE;
        case SDL_CONTROLLER_BUTTON_BACK:
            return SDL_SCANCODE_F1;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return SDL_SCANCODE_N;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return SDL_SCANCODE_Y;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return SDL_SCANCODE_F2;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return SDL_SCANCODE_F3;
        // Buttons without a key end here, and button() then returns no bytes.
        default:
            return SDL_SCANCODE_UNKNOWN;
    }
}

// The d-pad needs a holder bit of its own because the stick presses the same arrow keys. The other
// buttons can share one bit, as no two of them map to the same key.
bool is_dpad(SDL_GameControllerButton button) {
    return button == SDL_CONTROLLER_BUTTON_DPAD_LEFT ||
           button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT || button == SDL_CONTROLLER_BUTTON_DPAD_UP ||
           button == SDL_CONTROLLER_BUTTON_DPAD_DOWN;
}

void append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

void GamepadInput::hold(SDL_Scancode key, Control control, bool held,
                        std::vector<std::uint8_t>& out) {
    std::uint32_t& holders = holders_[static_cast<std::size_t>(key)];
    const bool was_down = holders != 0;
    // Pressing left on the d-pad and then on the stick takes the mask from 0 to 1 to 3, and only
    // the first step sends bytes. Letting go of the d-pad leaves 2 and sends nothing; the stick's
    // release reaches 0 and sends the key up.
    holders = held ? holders | control : holders & ~static_cast<std::uint32_t>(control);
    if (was_down != (holders != 0)) append(out, set1_bytes(key_usage(key), holders != 0));
}

std::vector<std::uint8_t> GamepadInput::button(SDL_GameControllerButton button, bool down) {
    std::vector<std::uint8_t> bytes;
    const SDL_Scancode key = key_of(button);
    if (key != SDL_SCANCODE_UNKNOWN)
        hold(key, is_dpad(button) ? dpad : button_control, down, bytes);
    return bytes;
}

std::vector<std::uint8_t> GamepadInput::axis(SDL_GameControllerAxis axis, std::int16_t value) {
    std::vector<std::uint8_t> bytes;
    int& direction = stick_direction_[static_cast<std::size_t>(axis)];
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
        // A trigger goes from 0 to 32767 only: pulled past half way, let go below a third.
        const bool pulled =
            value >= push_threshold || (direction != 0 && value >= let_go_threshold);
        // Rising to 12000 does not press the key and 17000 does; falling back to 12000 keeps it
        // down until the value drops below 10923.
        if (pulled != (direction != 0)) hold(SDL_SCANCODE_F5, trigger, pulled, bytes);
        direction = pulled ? 1 : 0;
        return bytes;
    }
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return bytes;
    // Values between the two thresholds match no branch below and keep the current direction.
    int wanted = direction;
    if (value >= push_threshold)
        wanted = 1;
    else if (value <= -push_threshold)
        wanted = -1;
    else if (value < let_go_threshold && value > -let_go_threshold)
        wanted = 0;
    if (wanted == direction) return bytes;
    const bool across = axis == SDL_CONTROLLER_AXIS_LEFTX;
    const SDL_Scancode lower = across ? SDL_SCANCODE_LEFT : SDL_SCANCODE_UP;
    const SDL_Scancode higher = across ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_DOWN;
    // The old arrow goes up before the new one goes down, so a stick thrown straight across never
    // holds both opposite keys.
    if (direction != 0) hold(direction < 0 ? lower : higher, stick, false, bytes);
    if (wanted != 0) hold(wanted < 0 ? lower : higher, stick, true, bytes);
    direction = wanted;
    return bytes;
}

std::vector<std::uint8_t> GamepadInput::release_all() {
    std::vector<std::uint8_t> bytes;
    for (std::size_t key = 0; key < holders_.size(); ++key)
        if (holders_[key] != 0)
            append(bytes, set1_bytes(key_usage(static_cast<SDL_Scancode>(key)), false));
    // A late button release then finds an empty mask and sends nothing. The directions must be
    // cleared too, or a stick pushed the same way again would look unchanged and press no key.
    holders_.fill(0);
    stick_direction_.fill(0);
    return bytes;
}

}  // namespace platform
