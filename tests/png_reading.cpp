/*
 * Turns a PNG into plain vectors and, for true colour, into packed 32-bit pixels. read_png owns
 * the file handle and closes it whether or not decode succeeds; `ok` becomes true after decode has
 * copied the size, palette and rows out of libpng's structures. A caller checks `ok` before
 * handing the result to argb_pixels, which trusts colour_type to tell three components from four.
 */
#include "png_reading.h"

#include <png.h>

#include <cstdio>

namespace {

// libpng's errors jump back here: nothing with a destructor is made in this function.
bool decode(std::FILE* file, ReadPng& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // The first pass returns 0 from setjmp; a later libpng error jumps back with a non-zero value,
    // so one branch frees whatever was created.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    // No transformation is asked for, so the samples keep the file's own depth and palette
    // indices.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) == PNG_INFO_PLTE)
        for (int i = 0; i < entries; ++i)
            out.palette.insert(out.palette.end(),
                               {palette[i].red, palette[i].green, palette[i].blue});
    const png_size_t row_bytes = png_get_rowbytes(png, info);
    png_bytepp rows = png_get_rows(png, info);
    // The rows belong to libpng's structures, so they are copied before those are destroyed.
    for (int y = 0; y < out.height; ++y)
        out.samples.insert(out.samples.end(), rows[y], rows[y] + row_bytes);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

ReadPng read_png(const std::filesystem::path& path) {
    ReadPng png;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return png;
    png.ok = decode(file, png);
    std::fclose(file);
    return png;
}

std::vector<std::uint32_t> argb_pixels(const ReadPng& png) {
    const bool alpha = png.colour_type == PNG_COLOR_TYPE_RGBA;
    const std::size_t step = alpha ? 4 : 3;
    std::vector<std::uint32_t> pixels;
    // A trailing incomplete pixel is left out. Components 0x10, 0x20, 0x30 give 0xFF102030.
    for (std::size_t at = 0; at + step <= png.samples.size(); at += step)
        pixels.push_back((alpha ? std::uint32_t(png.samples[at + 3]) << 24 : 0xFF000000u) |
                         std::uint32_t(png.samples[at]) << 16 |
                         std::uint32_t(png.samples[at + 1]) << 8 | png.samples[at + 2]);
    return pixels;
}
