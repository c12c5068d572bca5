#pragma once
// The main menu: GAME, the sound effects, the music, the difficulty, HELP and EXIT. Every change
// of a setting is written to the settings file at once.

#include <cstdint>

// The menu's title, and the line the game takes its leave with at EXIT.
inline constexpr const char* menu_title = "KORVANEX: DEFENDER OF THE EARTH";
inline constexpr const char* closing_banner =
    "Thanks for flying KORVANEX, pilot. The Earth salutes you! Press any key...";

// Returns when GAME is chosen, with x = 1 and the screen cleared; EXIT ends the program. The
// cursor starts on GAME at every call.
void mainmenu();

// Draws the cursor at (10, x) until a key acts: Up or Down moves x by 20 within top..bottom
// and gives 1, Space gives 2. Each waits 3 x nopee and clears the screen before it returns.
std::int32_t mainmenu_click(std::int32_t top, std::int32_t bottom);
