#include "app/data_directory.h"

#include <system_error>

std::filesystem::path find_data_directory(const char* program_path) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    const std::filesystem::path here =
        error ? std::filesystem::path(program_path).parent_path() : program.parent_path();
    const std::filesystem::path installed = here / ".." / "share" / "korvanex";
    if (std::filesystem::is_directory(installed, error)) return installed.lexically_normal();
    return KORVANEX_SOURCE_DATA_DIR;
}
