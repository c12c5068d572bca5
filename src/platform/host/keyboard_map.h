#pragma once
// The PC keyboard's scan codes (set 1) for the keys of a modern keyboard, each key named by its
// USB usage: the keyboard page's numbers, which SDL's scancodes are and the browser's key codes
// stand for.

#include <cstdint>
#include <vector>

namespace platform {

using KeyUsage = std::uint16_t;

namespace usage {
inline constexpr KeyUsage enter = 0x28;
inline constexpr KeyUsage f11 = 0x44;
inline constexpr KeyUsage f12 = 0x45;
inline constexpr KeyUsage print_screen = 0x46;
inline constexpr KeyUsage pause = 0x48;
inline constexpr KeyUsage keypad_enter = 0x58;
inline constexpr KeyUsage count = 0x100;
}  // namespace usage

// The bytes the PC keyboard sends when the key goes down or up: the make code, or the break
// code (make | 0x80), with the prefix 0xE0 for the keys the older keyboards lacked. Nothing for
// a key the PC keyboard does not have.
std::vector<std::uint8_t> set1_bytes(KeyUsage key, bool down);

}  // namespace platform
