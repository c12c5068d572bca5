#pragma once
// The two screens the game switches between, and text on the menu screen.

#include <cstdint>

// The 16-colour menu screen, drawn through the graphics library.
void enter_menu_screen();
// The 256-colour play screen, shown from the frame buffer.
void enter_play_screen();
// Back to text mode for good.
void leave_graphics();

// Draws text on the menu screen, the first character's cell at (x, y), each 8 x 14 cell whole.
void kirjoitaXY(std::int32_t x, std::int32_t y, const char* text, std::int32_t foreground,
                std::int32_t background);
