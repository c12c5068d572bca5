#pragma once
// The colours of the two graphics screens, as the VGA's DAC holds them: 6 bits a component.

#include <array>
#include <cstdint>

namespace platform {

struct Rgb {
    std::uint8_t red, green, blue;
};

using Palette = std::array<Rgb, 256>;

// The menu screen's sixteen colours as the graphics library asks for them (0..255 a component).
extern const std::array<Rgb, 16> menu_colours_8bit;

// What the DAC keeps of a component: its top six bits.
constexpr std::uint8_t dac_component(std::uint8_t eight_bit) {
    return eight_bit >> 2;
}

// A 6-bit DAC component shown on an 8-bit display.
constexpr std::uint8_t display_component(std::uint8_t six_bit) {
    return static_cast<std::uint8_t>((six_bit * 255 + 31) / 63);
}

// The menu screen's palette after a mode set: the sixteen colours through the DAC, the rest black.
Palette menu_palette();

// The video BIOS's default palette of the play screen (mode 13h); its first sixteen entries are
// also the text mode's colours.
const Palette& play_palette();

}  // namespace platform
