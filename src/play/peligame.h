#pragma once
// The play routine: one wave, from its set-up to its end.

void peligame();

// One frame of play, from the clearing of the field to the keys; false, doing nothing, once
// the wave has ended.
bool play_frame();

// The screen of a lost ship; leaves gamestate 0 (ENTER) or 114 (CONTROL: the wave again).
void game_over_screen();
