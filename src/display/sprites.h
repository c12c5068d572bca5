#pragma once
// Sprite slots 1..7 and the music table (slot 100), and drawing a slot enlarged on either
// screen.
//
// A file holds one byte an entry, in slot order: entry = (byte - 47) mod 256, up to the first
// byte 255 or the end of the data (read by the DOS text-mode rules). Entry 15 is transparent.

#include <cstdint>
#include <span>

inline constexpr std::uint8_t transparent = 15;

// Loads a file into a slot from entry 0 on; entries past the file's end keep their values, and
// entries past the slot's capacity are ignored. Any other slot reads the file and keeps nothing.
void sprite_read(const char* file_name, std::int32_t slot);

// Draws the w x h entries of slot 1..7, each a scale x scale square, with the top-left corner at
// (x, y): onto the menu screen when target is 0, else into the frame buffer.
void sprite_do(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t slot,
               std::int32_t scale, std::int32_t target);

// A slot's entries as bytes (the music table's too); empty for a number that is no slot.
std::span<std::uint8_t> sprite_slot(std::int32_t slot);
