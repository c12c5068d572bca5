#pragma once

#include <filesystem>

// Where the game's read-only data files are: beside an installed program, or else in the
// source tree it was built from.
std::filesystem::path find_data_directory(const char* program_path);
