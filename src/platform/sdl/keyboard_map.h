#pragma once
// The PC keyboard's scan codes (set 1) for the keys of a modern keyboard.

#include <SDL_scancode.h>

#include <cstdint>
#include <vector>

namespace platform {

// The bytes the PC keyboard sends when the key goes down or up: the make code, or the break
// code (make | 0x80), with the prefix 0xE0 for the keys the older keyboards lacked. Nothing for
// a key the PC keyboard does not have.
std::vector<std::uint8_t> set1_bytes(SDL_Scancode key, bool down);

}  // namespace platform
