#pragma once
// A play screen as the scaler sees a frame of play: busy pixels everywhere, and a frame's
// scattered changes.

#include "platform/screen.h"

// A play screen of busy pixels, in the play screen's palette.
platform::Picture busy_play_picture();
// The changes of frame `step`: a few pixels, a sprite's box and a whole row.
void move_things(platform::Picture& picture, int step);
