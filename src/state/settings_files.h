#pragma once
// The settings file "korvanex.snd" and the saved-game file "korvanex.sav".
//
// Settings, four bytes: aani + 5, hardnes + 1, mika_musa, pelilapaisty + 1 (25 once the game
// has been won). The saved game, one byte: the wave code. Both are written whole or not at all.

#include <cstdint>

#include "platform/dos_file.h"

// The most bytes the game reads of each file.
inline constexpr std::uint64_t settings_file_length = 4;
inline constexpr std::uint64_t saved_game_length = 1;

// Opens one of the game's state files for reading (the settings, the saved game, the speed).
// A file that is there but cannot be read (no permission, a symbolic link out of the game's
// folder, ...) is read as if it were not there, and said so in one line on standard error: the
// game goes on with what a missing file gives. Whether it was opened.
bool open_to_read(platform::DosFile& file, const char* name);

// Reads the settings into aani, hardnes, mika_musa and pelilapaisty (start-up then loads the
// chosen tune). A missing file gives sounds on, Novice pilot, the tune BATTLE and no
// bonus; a short one gives those for the bytes it lacks.
void read_settings();

// Writes the four settings bytes; whether the file was written.
bool write_settings();
// The final victory: sets the bonus and writes the settings with the bonus byte 25.
bool write_settings_after_victory();

// Sets alienwave to the saved wave. With no saved game (no file, an empty one, or a byte that
// is no wave code; those are 48..99 and 105..114) alienwave is left as it is, so the wave
// being played starts again. Whether a wave was read.
bool read_saved_wave();
// Saves alienwave; whether the file was written.
bool write_saved_wave();
