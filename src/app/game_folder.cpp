/*
 * Settles which folder the game's files go in. A chosen folder is taken or refused as it stands,
 * while the default one is made along with whatever is missing above it. An empty path tells the
 * caller that the game cannot go on, and the warning then holds the reason.
 */
#include "app/game_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/option_folders.h"
#include "app/user_folder.h"

namespace {

// Makes the folder and the folders above it that are missing, each only for its owner, as a
// folder of a user's data is made.
bool make_folder(const std::filesystem::path& folder, int& error) {
    std::error_code code;
    if (std::filesystem::is_directory(folder, code)) return true;
    const std::filesystem::path above = folder.parent_path();
    // The parent comes first because mkdir makes one level only. The root is its own parent and a
    // bare relative name has an empty one, so the recursion ends at either.
    if (!above.empty() && above != folder && !make_folder(above, error)) return false;
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    error = errno;
    if (error != EEXIST) return false;
    if (std::filesystem::is_directory(folder, code)) return true;  // made by another copy
    // The name is taken by something other than a folder, which EEXIST alone would not tell the
    // player.
    error = ENOTDIR;
    return false;
}

}  // namespace

std::filesystem::path default_game_folder() {
    const std::filesystem::path data = user_folder("XDG_DATA_HOME", ".local/share");
    return data.empty() ? data : data / "korvanex";
}

GameFolder open_game_folder(const std::optional<std::filesystem::path>& chosen) {
    if (chosen) {
        const std::string refusal = working_folder_refusal("--dir", *chosen);
        return {refusal.empty() ? *chosen : std::filesystem::path(), refusal};
    }
    const std::filesystem::path folder = default_game_folder();
    if (folder.empty())
        return {".",
                "neither XDG_DATA_HOME nor HOME names a folder: the game's files are kept in the "
                "current directory"};
    int error = 0;
    if (!make_folder(folder, error))
        return {{}, "cannot make the folder " + folder.string() + ": " + std::strerror(error)};
    return {folder, ""};
}
