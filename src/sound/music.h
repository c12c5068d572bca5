#pragma once
// The music player: one note of the chosen tune a play frame, so the tune's tempo is the
// frame rate. mika_musa chooses it: no music or one of the four tunes (codes::music_choices).

// Loads the tune of mika_musa into the music table (slot 100 of the sprite loader). For no
// music, or a choice that is no tune, the table keeps what it holds.
void lue_muza();

// One step of the tune, once a play frame: unless there is no music, moves on to the next of
// the entries 0..995 (after 995 comes 0) and sounds it. The step ignores the sound effects
// switch, and nothing but the menu ever sets the position back.
void musiikit();
