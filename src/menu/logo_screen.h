#pragma once
// The maker's logo screen, shown once at start-up between the speed screen and the intro.

// Draws the logo of "brimwold.dat" (loaded into slot 1) and waits for ENTER; leaves the screen
// cleared.
void logo_screen();
