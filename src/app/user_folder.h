#pragma once
// The folder a per-user file lives under: the one an XDG variable names, else a folder under
// $HOME.

#include <filesystem>

// $variable when it is an absolute path, else $HOME/under_home; empty when neither is absolute
// (a relative path would land wherever the game happens to be started).
std::filesystem::path user_folder(const char* variable, const std::filesystem::path& under_home);
