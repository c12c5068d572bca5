#pragma once
// SDL's sound and display drivers load libraries that print their troubles straight to the
// terminal: a dozen "ALSA lib ..." lines when there is no sound card, Wayland's "XDG_RUNTIME_DIR
// is invalid" when there is no display. The game says what matters in a line of its own ("no
// sound device", "no display"), so their printing is turned off, where they let a program do it.

namespace platform {

// Before SDL starts its drivers; the libraries, when they are installed, stay loaded with their
// quiet handlers for the rest of the run.
void quiet_library_noise();

}  // namespace platform
