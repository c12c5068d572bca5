#pragma once
// The speed screen: sets how many delay units a play frame lasts, by hand (a marker and a ball
// that moves at the chosen pace) or by measuring the machine against the clock. The value is
// kept in "speed.spa" as that many dashes.

#include <cstdint>

// The value a run starts from when there is no speed file.
inline constexpr std::int32_t default_speed = 400;
// The largest value a speed file gives, however long it is: the longest delay of the game,
// 40 times the speed, still fits in 32 bits. The rest of a longer file is not read.
inline constexpr std::int32_t highest_speed = 53'687'091;

// Runs the speed screen on the menu screen and returns the new speed value.
std::int32_t saada_nopeus();
