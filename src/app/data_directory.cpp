/*
 * Finds the read-only data by trying two places relative to the program's directory, the installed
 * one first and then a build tree's. find_data_directory works out that directory and hands it to
 * find_data_directory_from, which does the search.
 */
#include "app/data_directory.h"

#include <system_error>

std::filesystem::path find_data_directory_from(const std::filesystem::path& program_directory) {
    std::error_code error;
    // Folds the ".." by text alone, so /usr/games with ../share/games/korvanex becomes
    // /usr/share/games/korvanex.
    const std::filesystem::path installed =
        (program_directory / KORVANEX_DATA_FROM_PROGRAM).lexically_normal();
    if (std::filesystem::is_directory(installed, error)) return installed;
    const std::filesystem::path build_tree = program_directory / "data";
    if (std::filesystem::is_directory(build_tree, error)) return build_tree;
    return installed;
}

std::filesystem::path find_data_directory(const char* program_path) {
    std::error_code error;
    // canonical follows the link to the real program file, so starting it through a symbolic link
    // or from PATH still finds its data.
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    return find_data_directory_from(error ? std::filesystem::path(program_path).parent_path()
                                          : program.parent_path());
}
