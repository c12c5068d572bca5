/*
 * Saves a screen picture as a PNG file. save_screenshot scales the picture, encodes it in memory,
 * clears old temporaries from the folder and then gives the bytes and a naming rule to add_file,
 * so a failed encoding leaves the folder untouched. No state is kept between calls.
 */
#include "platform/sdl/screenshot.h"

#include <cerrno>
#include <string>

#include "platform/atomic_file.h"
#include "platform/host/crisp_scaler.h"
#include "platform/host/png_file.h"
#include "platform/sdl/pictures_folder.h"

namespace platform {

namespace {

// What the temporaries of screenshots are named after (".korvanex-screenshot.png.XXXXXX").
constexpr const char* screenshot_temporary = "korvanex-screenshot.png";
constexpr int names_a_second = 99;

}  // namespace

ColourPicture screenshot_of(const ColourPicture& screen) {
    ColourPicture shot{screenshot_width, screenshot_height, {}};
    // The scaler writes through a bare pointer, so the full 960 x 720 = 691200 pixels must exist
    // before it runs.
    shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
    CrispScaler scaler;
    scaler.scale(screen.pixels.data(), screen.width, screen.height, shot.pixels.data(), shot.width,
                 shot.height, shot.width);
    return shot;
}

std::filesystem::path screenshot_directory(const std::filesystem::path& game_folder) {
    return pictures_folder().value_or(game_folder);
}

std::optional<std::filesystem::path> save_screenshot(const ColourPicture& screen,
                                                     const std::filesystem::path& directory,
                                                     std::time_t when) {
    // The caller's own struct is filled, not the C library's shared one, so another thread's time
    // conversion cannot change it.
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const ColourPicture shot = screenshot_of(screen);
    const std::vector<std::uint8_t> png = png_bytes(shot.width, shot.height, shot.pixels, false);
    if (png.empty()) {
        // An empty result is the encoder's only sign of failure here, so errno is set by hand to
        // keep the promise made to the caller.
        errno = ENOMEM;
        return std::nullopt;
    }
    remove_unfinished_screenshots(directory);
    // 1 gives the bare stamp, 2 puts "-2" before ".png".
    const auto name_of = [&stamp](int n) {
        // Appended piece by piece: GCC 12 at -O3 takes "-" + a number for an overlapping copy.
        std::string name = "korvanex-";
        name += stamp;
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        name += ".png";
        return name;
    };
    return add_file(directory, screenshot_temporary, png, name_of, names_a_second);
}

void remove_unfinished_screenshots(const std::filesystem::path& directory) {
    remove_stale_temporaries(directory, screenshot_temporary);
}

}  // namespace platform
