#pragma once
// What the web machine asks of the page it runs in. The sleeps hand the page's only thread
// back to the browser until their time is up (the game's stack is put aside meanwhile).

#include <cstdint>
#include <span>
#include <string_view>

namespace platform::browser {

// Milliseconds, as finely as the browser tells them.
double now_ms();
// The calendar time at the start, in seconds since 1970 (the page may set it).
double calendar_start_seconds();

// Gives the thread to the page for at least this long.
void sleep_ms(double milliseconds);
// Gives the thread to the page for as short a time as it allows.
void yield();
// Gives the thread to the page until a key comes or this long has passed.
void wait_for_key(double milliseconds);
// Whether the page wants to know what the machine did (the browser tests ask for it).
bool recording();
void note_tone(int hz);
void note_key_bytes(const std::uint8_t* bytes, int count);
void note_frame_end();
// How many keyboard bytes the machine has had from the page so far, and how many of them it has
// handed to the game: a test that taps a key holds it until the game has taken its press.
void note_key_counts(double received, double taken);
// The screen has changed: the page should show it at its next frame.
void ask_to_present();
// The page's sound device, once started (a key or a click starts it): the sample of its clock
// that plays now, whether it runs (it rests after a silence, and wakes again), and how far past
// what plays now a change of the speaker made now can still land, in samples.
double sound_playing();
bool sound_running();
double sound_lead();
// From sample `at` of the device's clock on, the speaker sounds `frequency` (0: silent).
void speaker_change(double at, double frequency);
void rest_sound();
void wake_sound();
// Stores a state file the game has written, with these bytes, in the browser's storage; the
// page does it in the background.
void store_file(std::string_view name, std::span<const std::uint8_t> bytes);
// The program has ended with this status.
void program_ended(int status);

}  // namespace platform::browser
