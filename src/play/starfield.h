#pragma once
// Thirty stars drifting down the play field: white ones two rows a frame, grey ones one.

// Places the stars at random, at the start of a wave.
void staralustus();
// Moves and draws every star, one frame.
void starshow();
