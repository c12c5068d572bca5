#include "platform/sdl/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/crisp_scaler.h"
#include "platform/host/png_file.h"

namespace platform {

ColourPicture screenshot_of(const ColourPicture& screen) {
    ColourPicture shot{screenshot_width, screenshot_height, {}};
    shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
    CrispScaler scaler;
    scaler.scale(screen.pixels.data(), screen.width, screen.height, shot.pixels.data(), shot.width,
                 shot.height, shot.width);
    return shot;
}

std::filesystem::path screenshot_directory() {
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    std::error_code error;
    if (pictures && *pictures && std::filesystem::is_directory(pictures, error)) return pictures;
    return ".";
}

std::optional<std::filesystem::path> save_screenshot(const ColourPicture& screen,
                                                     const std::filesystem::path& directory,
                                                     std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const ColourPicture shot = screenshot_of(screen);
    for (int n = 1; n < 100; ++n) {
        // Appended piece by piece: GCC 12 at -O3 takes "-" + a number for an overlapping copy.
        std::string name = "korvanex-";
        name += stamp;
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        name += ".png";
        const std::filesystem::path path = directory / name;
        // Claim the name first, so that two screenshots in one second never share a file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        ::close(fd);
        if (write_png(path, shot.width, shot.height, shot.pixels, false)) return path;
        std::error_code error;
        std::filesystem::remove(path, error);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace platform
