#pragma once

#include <filesystem>

// Where the game's read-only data files are, seen from the directory a program is in: where
// the install put them (KORVANEX_DATA_FROM_PROGRAM, as ../share/games/korvanex from games/), or
// in a build tree, whose `data` beside the programs links to the source tree's. When neither is
// there, the installed place, so that a missing file's message names where it should be.
std::filesystem::path find_data_directory_from(const std::filesystem::path& program_directory);

// The same for the running program (program_path is argv[0], used when /proc is not mounted).
std::filesystem::path find_data_directory(const char* program_path);
