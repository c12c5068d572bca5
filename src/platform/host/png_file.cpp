/*
 * Turns pictures held in memory into PNG bytes through libpng, and writes such bytes to disk. Both
 * png_bytes overloads check the picture's size, bring it into packed rows and pass a RawPicture to
 * bytes_of, which builds the row pointers and has encode drive libpng. An empty vector means
 * failure all along this path, so write_file turns one away before it opens, and so empties, a
 * file.
 */
#include "platform/host/png_file.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <fstream>
#include <new>

namespace platform {

namespace {

// Borrows its rows and palette by reference: the vectors behind them must last until bytes_of
// returns.
struct RawPicture {
    int width, height;
    int colour_type;
    int bytes_per_pixel;
    const std::vector<std::uint8_t>& rows;  // packed, without filter bytes
    const std::vector<png_color>& palette;  // indexed pictures only
};

// libpng calls this for each piece of output; the pointer it gives back is the vector that encode
// passed to png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        // A C++ exception must not pass through libpng's C frames, so it becomes a libpng error,
        // which jumps back into encode and makes it return false.
        png_error(png, "out of memory");
    }
}

// The bytes stay in memory, so there is nothing to flush. It is still needed: given a null
// pointer, libpng would use its own flush, which takes the io pointer for a FILE.
void flush(png_structp) {}

// libpng reports its errors by a long jump back here: nothing with a destructor is made
// between the jump's start and its end.
bool encode(const RawPicture& picture, std::vector<png_bytep>& row_pointers,
            std::vector<std::uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 at first; a later libpng error comes back here with another value, and both
    // structures are freed on that one path.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append, flush);
    // Unfiltered rows: the game's flat colours pack well without, in half the time (a
    // screenshot is taken between two frames of the window).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, picture.colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // True-colour pictures come with an empty palette and get no palette chunk.
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    png_set_rows(png, info, row_pointers.data());
    // Writes the whole file, header to end, from what info holds by now: the header, palette and
    // rows must all be set before it.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<std::uint8_t> bytes_of(const RawPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    std::vector<png_bytep> row_pointers;
    // Widened before multiplying. A picture 320 wide at 3 bytes a pixel has a stride of 960, so
    // row 2 starts at byte 1920.
    const std::size_t stride = static_cast<std::size_t>(picture.width) * picture.bytes_per_pixel;
    for (int y = 0; y < picture.height; ++y)
        // libpng only reads the rows it is given.
        row_pointers.push_back(const_cast<png_bytep>(picture.rows.data() + y * stride));
    std::vector<std::uint8_t> out;
    // Whatever was written before an error is dropped, so no caller gets half a file.
    if (!encode(picture, row_pointers, out)) return {};
    return out;
}

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings a late write error into the stream's state; a file that did not open
    // gives false as well.
    return static_cast<bool>(out.flush());
}

}  // namespace

std::vector<std::uint8_t> png_bytes(const IndexedImage& image) {
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) return {};
    std::vector<png_color> palette;
    for (const auto& colour : image.palette)
        palette.push_back({colour[0], colour[1], colour[2]});
    // An index beyond the palette shows black, as on the screen: so it reads in the file too.
    const std::uint8_t highest =
        image.pixels.empty() ? 0 : *std::max_element(image.pixels.begin(), image.pixels.end());
    // With 16 colours and a highest index of 20, the palette grows to 21 entries, 16 to 20 black.
    if (palette.size() <= highest) palette.resize(highest + 1u, png_color{0, 0, 0});
    // Cuts no colour in use, since an 8-bit index ends at 255.
    if (palette.size() > PNG_MAX_PALETTE_LENGTH) palette.resize(PNG_MAX_PALETTE_LENGTH);
    return bytes_of({image.width, image.height, PNG_COLOR_TYPE_PALETTE, 1, image.pixels, palette});
}

std::vector<std::uint8_t> png_bytes(int width, int height, const std::vector<std::uint32_t>& pixels,
                                    bool alpha) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height)
        return {};
    const int bytes_per_pixel = alpha ? 4 : 3;
    std::vector<std::uint8_t> rows;
    rows.reserve(pixels.size() * bytes_per_pixel);
    for (const std::uint32_t pixel : pixels) {
        // Red, green, blue is PNG's byte order: 0x80112233 gives 11 22 33, followed by 80 when
        // alpha is kept.
        for (const int shift : {16, 8, 0})
            rows.push_back(static_cast<std::uint8_t>(pixel >> shift));
        if (alpha) rows.push_back(static_cast<std::uint8_t>(pixel >> 24));
    }
    return bytes_of({width,
                     height,
                     alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                     bytes_per_pixel,
                     rows,
                     {}});
}

bool write_png(const std::filesystem::path& path, const IndexedImage& image) {
    return write_file(path, png_bytes(image));
}

bool write_png(const std::filesystem::path& path, int width, int height,
               const std::vector<std::uint32_t>& pixels, bool alpha) {
    return write_file(path, png_bytes(width, height, pixels, alpha));
}

}  // namespace platform
