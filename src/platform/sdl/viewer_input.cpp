/*
 * Turns SDL events into viewer commands and requests to the window. A key passes through keys_,
 * which keeps its state from one event to the next, and then through the command lookup; a pad
 * button goes straight to the table. Other events give back an untouched result.
 */
#include "platform/sdl/viewer_input.h"

#include <utility>

#include "platform/sdl/key_usage.h"

namespace platform {

namespace {

// Two buttons may share a command, as A and Start do; a button listed twice would follow its first
// row.
constexpr std::pair<SDL_GameControllerButton, ViewerCommand> pad_commands[] = {
    {SDL_CONTROLLER_BUTTON_A, ViewerCommand::pause},
    {SDL_CONTROLLER_BUTTON_START, ViewerCommand::pause},
    {SDL_CONTROLLER_BUTTON_B, ViewerCommand::four_times},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ViewerCommand::back},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ViewerCommand::forward},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, ViewerCommand::faster},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ViewerCommand::slower},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ViewerCommand::last_wave},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ViewerCommand::next_wave},
    {SDL_CONTROLLER_BUTTON_BACK, ViewerCommand::leave},
};

}  // namespace

ViewerCommand viewer_command(SDL_GameControllerButton button) {
    for (const auto& [pad_button, command] : pad_commands)
        if (pad_button == button) return command;
    return ViewerCommand::none;
}

ViewerInput::Result ViewerInput::event(const SDL_Event& event) {
    Result result;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const KeyUsage usage = key_usage(event.key.keysym.scancode);
            const bool down = event.type == SDL_KEYDOWN;
            // Holding a key gives one command: the first press has repeat 0, the later ones do
            // not.
            const bool repeat = event.key.repeat != 0;
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            // Releases and repeats go in too, since keys_ tracks what is down. Its keyboard bytes
            // are not passed on.
            const KeyboardInput::Result window = keys_.key(usage, down, repeat, alt);
            result.toggle_fullscreen = window.toggle_fullscreen;
            result.screenshot = window.screenshot;
            // Alt+Enter is the window's alone.
            if (down && !repeat && !window.toggle_fullscreen)
                result.command = viewer_command(usage);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
            // Only the press is handled; a button's release falls to the default case.
            result.command =
                viewer_command(static_cast<SDL_GameControllerButton>(event.cbutton.button));
            break;
        default:
            break;
    }
    return result;
}

}  // namespace platform
