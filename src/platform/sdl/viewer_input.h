#pragma once
// The window's keyboard and pads while a replay is watched: every key and button is the
// viewer's, and none reaches the game. The keys are those of platform/host/viewer_commands.h;
// F11, Alt+Enter and F12 do what they do in play. A pad:
//
//   A or Start  pause          B  four times as fast and back
//   d-pad left / right  10 seconds back / on       d-pad up / down  faster / slower
//   left / right shoulder  the last / the next wave            Back  stop watching

#include <SDL_events.h>

#include "platform/host/keyboard_input.h"
#include "platform/host/viewer_commands.h"

namespace platform {

ViewerCommand viewer_command(SDL_GameControllerButton button);

class ViewerInput {
  public:
    struct Result {
        ViewerCommand command = ViewerCommand::none;
        bool toggle_fullscreen = false;
        bool screenshot = false;
    };

    // What a key or a pad's button asks; a press only, never its repeats.
    Result event(const SDL_Event& event);

  private:
    KeyboardInput keys_;  // for the window's own keys, as in play
};

}  // namespace platform
