/*
 * Makes PNG files from indexed or 32-bit pixels, as bytes in memory or on disk. Both forms of
 * png_bytes only lay out the rows, and the palette where there is one; file_bytes then adds the
 * header, compresses the rows and wraps it all in chunks. An empty result stands for a failed
 * compression, and write_file turns it into false, so the two forms of write_png need no check of
 * their own.
 */
#include "platform/virtual/png_file.h"

#include <zlib.h>

#include <fstream>
#include <string_view>
#include <vector>

namespace platform {

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type,
               const std::vector<std::uint8_t>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because the checksum leaves the length out. With length,
    // type and checksum, a chunk is 12 bytes longer than its data.
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, static_cast<std::uint32_t>(
                     crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// The file from its header, palette (none for true colour) and unfiltered rows; empty when it
// could not be made.
std::vector<std::uint8_t> file_bytes(int width, int height, std::uint8_t colour_type,
                                     const std::vector<std::uint8_t>& palette,
                                     const std::vector<std::uint8_t>& rows) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    // The last three bytes are compression, filter method and interlace, for which 0 is the
    // standard choice.
    header.insert(header.end(), {8, colour_type, 0, 0, 0});  // 8 bits, no interlace
    put_chunk(png, "IHDR", header);
    if (!palette.empty()) put_chunk(png, "PLTE", palette);
    // The upper bound sizes the buffer; compress2 replaces it with the true size, to which the
    // buffer is cut before it becomes a chunk.
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), 9) !=
        Z_OK)
        return {};
    packed.resize(packed_size);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});

    return png;
}

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& png) {
    // Tested before the file is opened, since opening it would empty a file already there.
    if (png.empty()) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // The flush sends out what the stream still holds, so a write that fails there counts in the
    // result too.
    return static_cast<bool>(out.flush());
}

}  // namespace

// The pixels must hold at least width * height indices: the rows are copied without a check.
std::vector<std::uint8_t> png_bytes(const IndexedImage& image) {
    std::vector<std::uint8_t> palette;
    for (const auto& colour : image.palette)
        palette.insert(palette.end(), colour.begin(), colour.end());
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < image.height; ++y) {
        rows.push_back(0);  // no filter
        const auto begin = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
        rows.insert(rows.end(), begin, begin + image.width);
    }
    return file_bytes(image.width, image.height, 3, palette, rows);
}

std::vector<std::uint8_t> png_bytes(int width, int height, const std::vector<std::uint32_t>& pixels,
                                    bool alpha) {
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            // A pixel is 0xAARRGGBB, while PNG wants red, green, blue, then alpha: 0x80FF4020 goes
            // out as FF 40 20 80, or as FF 40 20 without alpha.
            const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
            for (const int shift : {16, 8, 0})
                rows.push_back(static_cast<std::uint8_t>(pixel >> shift));
            if (alpha) rows.push_back(static_cast<std::uint8_t>(pixel >> 24));
        }
    }
    // Colour type 6 is true colour with alpha, 2 without. It must agree with the bytes pushed for
    // each pixel above, four or three, or a reader would split the rows wrongly.
    return file_bytes(width, height, alpha ? 6 : 2, {}, rows);
}

bool write_png(const std::filesystem::path& path, const IndexedImage& image) {
    return write_file(path, png_bytes(image));
}

bool write_png(const std::filesystem::path& path, int width, int height,
               const std::vector<std::uint32_t>& pixels, bool alpha) {
    return write_file(path, png_bytes(width, height, pixels, alpha));
}

}  // namespace platform
