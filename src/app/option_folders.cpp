/*
 * Returns a complaint for a path that will not do, or an empty string. Neither function creates
 * anything, and a lookup that fails counts as no directory because errors go to an error_code
 * instead of being thrown.
 */
#include "app/option_folders.h"

std::string working_folder_refusal(const std::string& option, const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return {};
    return option + " " + folder.string() + ": no such folder";
}

std::string output_place_refusal(const std::string& option, const std::filesystem::path& output,
                                 const char* made) {
    // "frames/" names the folder "frames", in ".".
    const std::filesystem::path named = output.has_filename() ? output : output.parent_path();
    // "rec/run.bin" is looked up in "rec"; a bare "run.bin" has no parent, so "." is tested.
    const std::filesystem::path folder =
        named.has_parent_path() ? named.parent_path() : std::filesystem::path(".");
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return {};
    return option + " " + output.string() + " cannot be " + made + ": " +
           (std::filesystem::exists(folder, error) ? folder.string() + " is not a directory"
                                                   : "there is no directory " + folder.string());
}
