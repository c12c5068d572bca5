// A sheet of every picture of the game at scale 4, as the menu screen shows it (left) and as
// the play screen shows it (right), over black:  preview_pictures ASSETS_DIR SHEET.png

#include <iostream>
#include <map>

#include "make_data/data_builder.h"
#include "platform/fonts.h"
#include "platform/host/png_file.h"
#include "platform/palettes.h"

namespace {

constexpr int scale = 4;
// Two pictures of up to 15 entries side by side, with 8 pixels before, between and after them: 120
// + 24 = 144.
constexpr int cell_width = 2 * 15 * scale + 3 * 8;
// The 20 pixels beyond the picture's 60 hold the label above it and the gap below: 80 in all.
constexpr int cell_height = 15 * scale + 20;
constexpr int columns = 4;

// The sheet's palette: the menu screen's sixteen colours first, then the play screen's
// colours as the pictures use them.
struct Sheet {
    platform::IndexedImage image;
    // From an index in the play palette to the sheet entry that holds its colour.
    std::map<int, std::uint8_t> play_colours;

    // Gives each play colour a sheet entry on first use, from 16 on: the first new index gets 16,
    // the second 17, and a repeated one gets its earlier entry. There is room for 240 different
    // colours.
    std::uint8_t play_colour(int index) {
        const auto found = play_colours.find(index);
        if (found != play_colours.end()) return found->second;
        const auto entry = static_cast<std::uint8_t>(16 + play_colours.size());
        const platform::Rgb& c = platform::play_palette()[static_cast<std::size_t>(index)];
        image.palette[entry] = {platform::display_component(c.red),
                                platform::display_component(c.green),
                                platform::display_component(c.blue)};
        play_colours[index] = entry;
        return entry;
    }

    // Draws one picture entry as a block of scale by scale pixels; x and y are sheet pixels, and
    // the block must lie inside the image.
    void square(int x, int y, std::uint8_t colour) {
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                image.pixels[static_cast<std::size_t>((y + dy) * image.width + x + dx)] = colour;
    }

    // The highest bit of a font row is its leftmost pixel. Only set bits are drawn, so the
    // background stays. A label that starts 8 pixels into its cell has room for 17 characters
    // there.
    void text(int x, int y, const std::string& words) {
        for (std::size_t i = 0; i < words.size(); ++i)
            for (int row = 0; row < 8; ++row)
                for (int column = 0; column < 8; ++column)
                    if (platform::font_8x8[static_cast<unsigned char>(words[i]) * 8 + row] &
                        (0x80 >> column))
                        image.pixels[static_cast<std::size_t>(
                            (y + row) * image.width + x + static_cast<int>(i) * 8 + column)] = 7;
    }
};

}  // namespace

// Returns 2 for wrong arguments, 1 when the pictures cannot be read or the sheet cannot be
// written, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: preview_pictures ASSETS_DIR SHEET.png\n";
        return 2;
    }
    std::vector<Picture> pictures;
    try {
        pictures = read_pictures(argv[1]);
    } catch (const DataError& error) {
        std::cerr << "preview_pictures: " << error.what() << "\n";
        return 1;
    }
    Sheet sheet;
    // Rounded up, so that a last row that is not full still gets its space: 9 pictures take 3
    // rows.
    const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
    sheet.image.width = columns * cell_width;
    sheet.image.height = rows * cell_height;
    sheet.image.pixels.assign(static_cast<std::size_t>(sheet.image.width * sheet.image.height), 0);
    // All 256 entries must exist before drawing, because play_colour assigns to them by index.
    sheet.image.palette.assign(256, {0, 0, 0});
    const platform::Palette menu = platform::menu_palette();
    for (int i = 0; i < 16; ++i)
        sheet.image.palette[static_cast<std::size_t>(i)] = {
            platform::display_component(menu[static_cast<std::size_t>(i)].red),
            platform::display_component(menu[static_cast<std::size_t>(i)].green),
            platform::display_component(menu[static_cast<std::size_t>(i)].blue)};

    for (std::size_t n = 0; n < pictures.size(); ++n) {
        const Picture& picture = pictures[n];
        // Picture 5 is in column 1 of row 1, so its left edge is 144 + 8 = 152 and its top 80 + 12
        // = 92.
        const int left = static_cast<int>(n % columns) * cell_width + 8;
        const int top = static_cast<int>(n / columns) * cell_height + 12;
        sheet.text(left, top - 11, picture.file);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const int index = picture.entries[static_cast<std::size_t>(y * picture.width + x)];
                // Entry 15 is left out of both copies, so the sheet's background shows through
                // there.
                if (index == 15) continue;
                // The menu screen keeps four bits, and combines entries of 128 on by and.
                const std::uint8_t on_menu =
                    index >= 128 ? 0 : static_cast<std::uint8_t>(index & 15);
                sheet.square(left + x * scale, top + y * scale, on_menu);
                // The right copy starts 17 * 4 = 68 pixels after the left one, which leaves a gap
                // of 8 after a picture 15 wide.
                sheet.square(left + (15 + 2) * scale + x * scale, top + y * scale,
                             sheet.play_colour(index));
            }
    }
    if (!platform::write_png(argv[2], sheet.image)) {
        std::cerr << "preview_pictures: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
