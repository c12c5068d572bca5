#pragma once
// The game's one way of waiting: delay units of 100 microseconds.

#include <cstdint>

// Waits `units` delay units; 0 or less returns at once.
void viive(std::int32_t units);
