#pragma once
// The tests at the end of every frame that end a wave or mark a moment in it: the final wave
// won, the practice course completed, a wave cleared, and the practice course's hints.

// The end-of-wave tests of one frame. True when the wave has ended with a closing sequence (the
// victory or the completed practice course) and play returns at once.
bool wave_end_tests();
