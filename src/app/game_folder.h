#pragma once
// The game's own folder: where korvanex keeps speed.spa, korvanex.snd and korvanex.sav, and
// where a data file dropped in is read before the installed one, as DOS read the directory the
// game was started in. $XDG_DATA_HOME/korvanex (~/.local/share/korvanex), or the folder --dir
// names.

#include <filesystem>
#include <optional>
#include <string>

// $XDG_DATA_HOME/korvanex, or $HOME/.local/share/korvanex; empty when neither is absolute.
std::filesystem::path default_game_folder();

struct GameFolder {
    std::filesystem::path path;  // empty when there is none
    std::string warning;         // one line for standard error, when there is something to say
};

// The folder `chosen` names (which must exist), else the default one, made on first use with
// mode 0700 for each folder made. Without any, the current directory, with a warning; a
// folder that cannot be made or is not one gives no path, with the reason.
GameFolder open_game_folder(const std::optional<std::filesystem::path>& chosen);
