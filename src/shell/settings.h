#pragma once
// The settings file "korvanex.snd" and the saved-game file "korvanex.sav".

// Reads the settings into aani, hardnes, mika_musa and pelilapaisty, and loads the tune.
void read_settings();
// Sets alienwave to the wave stored in the saved-game file.
void read_saved_wave();
