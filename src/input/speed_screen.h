#pragma once
// The speed screen: sets how many delay units a play frame lasts, by hand (a marker and a ball
// that moves at the chosen pace) or by measuring the machine against the clock. The value is
// kept in "speed.spa" as that many dashes.

#include <cstdint>

// The value a run starts from when there is no speed file.
inline constexpr std::int32_t default_speed = 400;

// Runs the speed screen on the menu screen and returns the new speed value.
std::int32_t saada_nopeus();
