#pragma once
// Indexed PNG files: every pixel's palette index reads back exactly.

#include <filesystem>

#include "platform/screen_image.h"

namespace platform {

bool write_png(const std::filesystem::path& path, const IndexedImage& image);

}  // namespace platform
