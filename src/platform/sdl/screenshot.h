#pragma once
// Screenshots: the screen at three times 320 x 200 in the shape it had on a PC's monitor
// (960 x 720, 4:3), scaled crisply, saved as a PNG with the moment in its name.

#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/sdl/colour_picture.h"

namespace platform {

constexpr int screenshot_width = 960;
constexpr int screenshot_height = 720;

ColourPicture screenshot_of(const ColourPicture& screen);

// Where screenshots go: the desktop's pictures folder, else the game's own folder.
std::filesystem::path screenshot_directory(const std::filesystem::path& game_folder);

// Saves the screen as korvanex-YYYYMMDD-HHMMSS.png in `directory` (with -2, -3... when that
// name is taken), never over another file and never in part: the file's path, or nothing
// (with errno set) when it could not be written.
std::optional<std::filesystem::path> save_screenshot(const ColourPicture& screen,
                                                     const std::filesystem::path& directory,
                                                     std::time_t when);

// Clears what screenshots cut short by a kill left in `directory` (their hidden temporaries);
// one still being written is left alone.
void remove_unfinished_screenshots(const std::filesystem::path& directory);

}  // namespace platform
