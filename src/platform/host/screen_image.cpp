/*
 * Makes an indexed image of what the screen shows. In the graphics modes the pixels are copied as
 * they are and only the palette is converted; in text mode each cell is drawn from its character's
 * bitmap in the font.
 */
#include "platform/host/screen_image.h"

#include "platform/fonts.h"

namespace platform {

namespace {

constexpr int text_cell_width = 8;
constexpr int text_cell_height = 16;
constexpr std::uint8_t text_foreground = 7;

// Converts the first `entries` colours; the palette must hold at least that many.
std::vector<std::array<std::uint8_t, 3>> displayed(const Palette& palette, std::size_t entries) {
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (std::size_t i = 0; i < entries; ++i)
        colours.push_back({display_component(palette[i].red), display_component(palette[i].green),
                           display_component(palette[i].blue)});
    return colours;
}

}  // namespace

IndexedImage screen_image(const Picture& picture) {
    IndexedImage image;
    if (picture.mode != ScreenMode::text) {
        image.width = screen_width;
        image.height = screen_height;
        image.pixels.assign(picture.pixels.begin(), picture.pixels.end());
        image.palette = displayed(picture.palette, picture.mode == ScreenMode::menu ? 16 : 256);
        return image;
    }
    image.width = text_columns * text_cell_width;
    image.height = text_rows * text_cell_height;
    // All pixels start as index 0, the background, so the loops below set only the lit ones.
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    image.palette = displayed(picture.palette, 16);
    for (int row = 0; row < text_rows; ++row)
        for (int column = 0; column < text_columns; ++column) {
            // A glyph is 16 bytes, one a pixel row, with 0x80 its leftmost pixel: character 65
            // starts at byte 1040. In cell row 1, column 2, glyph pixel (4, 3) lands at x 20, y
            // 19, index 19 * 640 + 20 = 12180.
            const std::uint8_t* glyph = &font_8x16[picture.cell(column, row) * text_cell_height];
            for (int gy = 0; gy < text_cell_height; ++gy)
                for (int gx = 0; gx < text_cell_width; ++gx)
                    if (glyph[gy] & (0x80 >> gx))
                        image.pixels[static_cast<std::size_t>(row * text_cell_height + gy) *
                                         image.width +
                                     column * text_cell_width + gx] = text_foreground;
        }
    return image;
}

}  // namespace platform
