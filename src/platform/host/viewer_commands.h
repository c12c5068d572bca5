#pragma once
// What a viewer of a replay can ask of it, and the keys of the window's and the page's keyboard
// that ask it. None of those keys reaches the game: the viewer is the machine's, not the game's.

#include "platform/host/keyboard_map.h"

namespace platform {

enum class ViewerCommand {
    none,
    pause,       // pause, or play on
    four_times,  // four times as fast, and back to the recorded pace
    faster,      // twice as fast, up to 16x
    slower,      // half as fast, down to 1/4x
    back,        // 10 seconds back
    forward,     // 10 seconds on
    last_wave,   // to the start of this wave, or of the one before
    next_wave,   // to the start of the next wave
    to_start,    // to the start of the recording
    to_end,      // to its end
    leave,       // stop watching
};

// SPACE or K pauses; RIGHT plays four times as fast and back; UP or + (=) twice as fast, DOWN
// or - half as fast; LEFT or J 10 seconds back, L 10 on; PAGE UP or P to the last wave, PAGE
// DOWN or N to the next; HOME to the start, END to the end; ESC leaves.
ViewerCommand viewer_command(KeyUsage key);

}  // namespace platform
