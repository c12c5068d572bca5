#pragma once
// The game's own main, which every machine runs (each program's main() is in src/app/):
// start-up, then the outer loop between the main menu and play, for the rest of the run. It
// ends only through EXIT in the menu or a failed start-up.

[[noreturn]] void game_main();

// The practice course's welcome screen, on the menu screen; waits for ENTER.
void practice_welcome_screen();
