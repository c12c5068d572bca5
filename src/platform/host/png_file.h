#pragma once
// PNG files, written by libpng: indexed ones, whose every palette index reads back exactly, and
// true-colour ones.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/host/screen_image.h"

namespace platform {

// The file's bytes; empty when it could not be made.
std::vector<std::uint8_t> png_bytes(const IndexedImage& image);
// A picture of 0xAARRGGBB pixels, row by row; with `alpha`, its transparency is kept.
std::vector<std::uint8_t> png_bytes(int width, int height, const std::vector<std::uint32_t>& pixels,
                                    bool alpha);

bool write_png(const std::filesystem::path& path, const IndexedImage& image);
bool write_png(const std::filesystem::path& path, int width, int height,
               const std::vector<std::uint32_t>& pixels, bool alpha);

}  // namespace platform
