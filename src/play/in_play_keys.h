#pragma once
// The keys a player can press during a wave besides moving and firing: F1 help, ESC pause,
// F2 save, F3 load, F5 speed. Each is tested once a frame, in that order, whether or not an
// earlier one acted.

// Waits until ENTER is down; at once when it already is.
void kuppaa();

// The in-play keys of one frame, after the ship has moved and fired.
void in_play_keys();
