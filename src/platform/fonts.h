#pragma once
// The IBM PC character set (code page 437) in the three sizes the machine shows: one byte a
// glyph row, bit 7 the leftmost pixel. Built from the system's console fonts at build time.

#include <array>
#include <cstdint>

namespace platform {

extern const std::array<std::uint8_t, 256 * 14> font_8x14;  // menu screen text
extern const std::array<std::uint8_t, 256 * 8> font_8x8;    // console text on the play screen
extern const std::array<std::uint8_t, 256 * 16> font_8x16;  // text mode

}  // namespace platform
