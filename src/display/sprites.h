#pragma once
// Sprite slots 1..7 and the music table (slot 100), loaded from the game's data files.

#include <cstdint>

void sprite_read(const char* file_name, std::int32_t slot);
