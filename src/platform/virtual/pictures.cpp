/*
 * Turns a Picture into an image of palette indices, and writes such an image as a PNG file.
 * screen_image copies the pixels of the graphics modes as they are and draws text mode cell by
 * cell from the font. write_png builds the whole file in memory, chunk by chunk, and opens the
 * path only once the compression has succeeded.
 */
#include "platform/virtual/pictures.h"

#include <zlib.h>

#include <fstream>
#include <string_view>

#include "platform/fonts.h"

namespace platform {

namespace {

constexpr int text_cell_width = 8;
constexpr int text_cell_height = 16;
constexpr std::uint8_t text_foreground = 7;

std::vector<std::array<std::uint8_t, 3>> displayed(const Palette& palette, std::size_t entries) {
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (std::size_t i = 0; i < entries; ++i)
        colours.push_back({display_component(palette[i].red), display_component(palette[i].green),
                           display_component(palette[i].blue)});
    return colours;
}

// Highest byte first, as PNG stores its numbers: 640 becomes 00 00 02 80.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type,
               const std::vector<std::uint8_t>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum starts here: it covers the type and the data but not the length before them.
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, static_cast<std::uint32_t>(
                     crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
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
    // Index 0 is the background of the whole text screen: below, only the set bits of a glyph are
    // painted.
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    image.palette = displayed(picture.palette, 16);
    for (int row = 0; row < text_rows; ++row)
        for (int column = 0; column < text_columns; ++column) {
            // A glyph is 16 bytes, one for each row, with the leftmost pixel in bit 7. Cell value
            // 65 starts at byte 65 * 16 = 1040; in column 2 of row 1, its bit for gx 5, gy 3 lands
            // at x 21, y 19.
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

bool write_png(const std::filesystem::path& path, const IndexedImage& image) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(image.width));
    put_u32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, indexed, no interlace
    put_chunk(png, "IHDR", header);

    std::vector<std::uint8_t> palette;
    for (const auto& colour : image.palette)
        palette.insert(palette.end(), colour.begin(), colour.end());
    put_chunk(png, "PLTE", palette);

    // Each row starts with its filter byte, so the data is height * (width + 1) bytes: 200 rows of
    // 320 pixels make 64,200.
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < image.height; ++y) {
        rows.push_back(0);  // no filter
        const auto begin = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
        rows.insert(rows.end(), begin, begin + image.width);
    }
    // Goes in as the room in the buffer, enough for the worst case, and comes back as the bytes
    // used. Without the resize below, the chunk would carry the unused rest as well.
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), 9) !=
        Z_OK)
        return false;
    packed.resize(packed_size);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});

    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

}  // namespace platform
