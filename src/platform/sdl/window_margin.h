#pragma once
// The strip the window keeps below the game's picture, for what it shows beside the game (a
// watched replay's time, wave, pace and the keys held): a line of text in the PC's 8 x 16 font
// and a bar along the strip with marks on it, never over the picture.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct MarginContent {
    std::string left;   // code page 437, from the strip's left
    std::string right;  // to its right edge
    // The bar: how far along it is filled (0 to 1), and marks along it (0 to 1), some of them
    // warnings; no bar when `progress` is below 0.
    double progress = -1;
    std::vector<double> marks;
    std::vector<double> warnings;
    bool operator==(const MarginContent&) const = default;
};

// How tall the strip is in a window's output this tall: 24 pixels for each whole 360.
int margin_height(int output_height);

// The strip drawn in colours (0xFFRRGGBB, row by row), its size given.
std::vector<std::uint32_t> margin_picture(const MarginContent& content, int width, int height);

}  // namespace platform
