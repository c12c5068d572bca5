#pragma once
// The main menu: returns when GAME is chosen, with x = 1; EXIT ends the program.

void mainmenu();
