#include "shell/settings.h"

#include "sound/music.h"

// Stand-ins until the settings and saved-game files are built: the settings keep their load-time
// values, the tune is loaded as it will be, and a load plays the same wave again.
void read_settings() {
    lue_muza();
}

void read_saved_wave() {}
