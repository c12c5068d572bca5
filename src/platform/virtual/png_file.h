#pragma once
// PNG files: indexed ones, whose every palette index reads back exactly, and true-colour ones.
// Each is written whole by a temporary file and a rename: a file or a symbolic link at its name
// is replaced, never written through.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/screen_image.h"

namespace platform {

bool write_png(const std::filesystem::path& path, const IndexedImage& image);
// A picture of 0xAARRGGBB pixels, row by row; with `alpha`, its transparency is kept.
bool write_png(const std::filesystem::path& path, int width, int height,
               const std::vector<std::uint32_t>& pixels, bool alpha);

}  // namespace platform
