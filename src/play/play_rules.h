#pragma once
// The numbers play is made of; the codes it shares with the rest of the game are in
// state/game_codes.h.

#include <cstdint>

namespace play {

inline constexpr int aliens = 10;
inline constexpr int slots = 100;

// Colours of the play screen
inline constexpr std::int32_t border = 1;
inline constexpr std::int32_t armor_green = 10;

// The ship: its picture is 30 x 30 from row 158.
inline constexpr std::int32_t ship_row = 158;

// r mod k: the remainder of a fresh random number.
std::int32_t random_below(std::int32_t k);

// The tone, when the sound effects are on.
void effect_tone(std::int32_t hz);

// The whole border with the cleared play field inside it, as a wave starts.
void draw_border_and_field();
// The left border strip, and the armor bar drawn over it.
void redraw_left_strip();
void draw_armor_bar();

}  // namespace play
