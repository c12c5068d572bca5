#include "sound/music.h"

// Stand-in until the music player is built: no tune is loaded.
void lue_muza() {}

// Stand-in until the music player is built: no note is played.
void musiikit() {}
