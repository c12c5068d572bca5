#include "menu/intro.h"

// Stand-ins until the logo screen and the intro are built: start-up goes straight on.
void logo_screen() {}

void alkudemo() {}
