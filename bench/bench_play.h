#pragma once
// What the benchmarks of the window share: the process's processor time, play to measure, and
// a window that closes by itself.

#include <cstdint>
#include <functional>

// User and system time of the whole process so far, in seconds.
double processor_seconds();

// A wave set up on the play screen with the ship's and every alien's picture, at the default
// speed, with the sound effects on and the music off.
void set_up_wave(std::int32_t wave);

// Play itself at the default speed: wave 1 with its stars, aliens and shots; the armor is
// topped up every frame so that the ship never falls.
void frame_loop();
// The same with SPACE held all the time: missiles, their sparks and explosions on the screen in
// every frame, and their tones.
void firing_frame_loop();

// Closes the window `seconds` from now, as the player would; `before_closing` runs just before.
void close_window_after(double seconds, std::function<void()> before_closing = {});
