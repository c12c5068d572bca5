#pragma once
// The music player: one note of the chosen tune a play frame.

// Loads the tune of mika_musa into the music table.
void lue_muza();

// One step of the tune, once a play frame.
void musiikit();
