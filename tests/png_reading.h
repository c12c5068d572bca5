#pragma once
// PNG files read back by libpng, as any picture viewer reads them.

#include <cstdint>
#include <filesystem>
#include <vector>

struct ReadPng {
    int width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::vector<std::uint8_t> palette;  // red, green, blue of each entry
    std::vector<std::uint8_t> samples;  // row by row: an index, or the pixel's components
    bool ok = false;
};

ReadPng read_png(const std::filesystem::path& path);
// A true-colour picture's pixels as 0xAARRGGBB (opaque when the file has no alpha).
std::vector<std::uint32_t> argb_pixels(const ReadPng& png);
