#pragma once
// korvanex's options. Each is a line of the table in command_line.cpp: a new option is one
// more line there.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/player_settings.h"

struct CommandLine {
    bool help = false;
    bool version = false;
    bool settings_changed = false;  // an option that is kept for the next run was given
    std::optional<std::filesystem::path> folder;  // --dir: the game's own folder instead
    std::string error;                            // what was wrong, when something was
};

// Reads the arguments (without the program's name) into `settings`.
CommandLine parse_command_line(const std::vector<std::string>& arguments, PlayerSettings& settings);
std::string usage_text();
