#pragma once
// The play routine: one wave, from its set-up to its end.

void peligame();

// One frame of play, from the clearing of the field to the end-of-wave tests. Whether the wave
// goes on: false, doing nothing, once it has ended, and false at the end of a frame that ended
// it with a closing sequence (play then leaves at once).
bool play_frame();

// The screen of a lost ship; leaves gamestate 0 (ENTER) or 114 (CONTROL: the wave again).
void game_over_screen();
