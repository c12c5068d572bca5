// The desktop icon, made from the ship's own picture: make_icon ASSETS OUTPUT_DIRECTORY [SIZE...]
// writes korvanex-SIZE.png for each of the usual icon sizes (or the sizes given: the web page's
// are larger), the ship's pixels enlarged by whole multiples and centred, its background
// transparent.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "make_data/data_builder.h"
#include "platform/host/png_file.h"
#include "platform/palettes.h"

// Exit codes are 2 for bad arguments and 1 when the sources cannot be read, the ship is absent or
// an icon cannot be written. Icons written before a failure stay on disk.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icon ASSETS OUTPUT_DIRECTORY [SIZE...]\n");
        return 2;
    }
    std::vector<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256};
    if (argc > 3) sizes.clear();
    // All sizes are checked before any picture is read, so a bad one stops the run with nothing
    // written. An empty argument parses as 0 and is refused by the range test.
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 1 || size > 4096) {
            std::fprintf(stderr, "make_icon: not a size: %s\n", argv[i]);
            return 2;
        }
        sizes.push_back(static_cast<int>(size));
    }
    try {
        for (const Picture& ship : read_pictures(argv[1])) {
            if (ship.file != "alus.dat") continue;
            for (const int size : sizes) {
                // Whole-number division keeps every source pixel a square block of equal size. A
                // 20 x 14 picture in a 48-pixel icon gets scale 2 and covers 40 x 28, with 4
                // pixels free at the left and 10 at the top.
                const int scale = std::max(1, size / std::max(ship.width, ship.height));
                const int left = (size - ship.width * scale) / 2;
                const int top = (size - ship.height * scale) / 2;
                // Zero is a fully transparent pixel, so whatever the ship does not cover needs no
                // further work.
                std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, 0);
                for (int y = 0; y < ship.height * scale && top + y < size; ++y)
                    for (int x = 0; x < ship.width * scale && left + x < size; ++x) {
                        // Dividing by scale leads each enlarged pixel back to its source: at scale
                        // 2, x 6 and 7 both read column 3.
                        const std::uint8_t index = ship.entries[static_cast<std::size_t>(
                            y / scale * ship.width + x / scale)];
                        if (index == 0) continue;  // the sprite's see-through colour
                        const platform::Rgb& c = platform::play_palette()[index];
                        // Packed with alpha in the top byte, then red, green and blue.
                        pixels[static_cast<std::size_t>((top + y) * size + left + x)] =
                            0xFF000000u | std::uint32_t(platform::display_component(c.red)) << 16 |
                            std::uint32_t(platform::display_component(c.green)) << 8 |
                            platform::display_component(c.blue);
                    }
                const std::filesystem::path out =
                    std::filesystem::path(argv[2]) / ("korvanex-" + std::to_string(size) + ".png");
                if (!platform::write_png(out, size, size, pixels, true)) {
                    std::fprintf(stderr, "make_icon: cannot write %s\n", out.c_str());
                    return 1;
                }
            }
            return 0;
        }
        // Reached only when no picture matched, since the loop returns once the ship's icons are
        // written.
        std::fprintf(stderr, "make_icon: no picture of the ship (alus.dat) in %s\n", argv[1]);
    } catch (const DataError& error) {
        std::fprintf(stderr, "make_icon: %s\n", error.what());
    }
    return 1;
}
