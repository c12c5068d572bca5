#pragma once
// The start of a wave: a fresh starfield, the border, the wave's ten aliens from "waves.rkk",
// the armor by difficulty, the intact ship, every slot free.
//
// "waves.rkk": an entry is the byte '!', the wave code, then ten records of four bytes (column,
// row, direction '<' or '>', kind as the digit '2'..'7'); bytes between entries are skipped.

#include <cstdint>

// Sets the wave up; false when the table holds no complete entry for alienwave.
bool wave_setup();

// The armor a wave starts with.
std::int8_t starting_armor(std::int8_t hardnes, std::int32_t alienwave);
