#pragma once
// The intro, shown once at start-up: the ship fires a missile at an alien, the missile's camera
// shows the alien growing, a flash, the title, and a wipe to black. It reads no keys.

void alkudemo();
