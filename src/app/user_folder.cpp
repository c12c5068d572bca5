/*
 * Picks a base folder from the environment, reading it anew at each call and creating nothing on
 * disk.
 */
#include "app/user_folder.h"

#include <cstdlib>

std::filesystem::path user_folder(const char* variable, const std::filesystem::path& under_home) {
    const char* chosen = std::getenv(variable);
    if (chosen && *chosen == '/') return chosen;
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return {};
    return std::filesystem::path(home) / under_home;
}
