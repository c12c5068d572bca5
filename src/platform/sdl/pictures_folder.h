#pragma once
// The folder the desktop keeps pictures in: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line
// of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when that is not set), else ~/Pictures, each
// only when it names a directory.

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The XDG_PICTURES_DIR of a user-dirs.dirs file's text, as the shell would read the line
// (the last one counts): "$HOME/yyy" or an absolute path, quoted or not. Nothing when the file
// has none, or one that names another variable or a relative path, or the home folder itself
// (which is how the file turns the folder off). No shell is run.
std::optional<std::filesystem::path> pictures_dir_in_user_dirs(std::string_view text,
                                                               const std::filesystem::path& home);

// The desktop's pictures folder, or nothing when it names none that exists.
std::optional<std::filesystem::path> pictures_folder();

}  // namespace platform
