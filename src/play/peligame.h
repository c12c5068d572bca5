#pragma once
// The play routine: one wave, from its set-up to its end.

void peligame();

// The screen of a lost ship; leaves gamestate 0 (ENTER) or 114 (CONTROL: the wave again).
void game_over_screen();
