// Turns the console fonts of the system's console-data package into the game's three
// character sets (IBM PC code page 437): 8 x 14 for the menu screen, 8 x 8 for console
// text on the play screen, 8 x 16 for text mode. Run by the build; its output is never
// committed.
//
//   make_fonts FONT_DIR OUTPUT.cpp

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Glyphs {
    int height = 0;
    std::vector<unsigned char> rows;  // 256 glyphs of `height` bytes each
};

std::vector<unsigned char> read_gzip(const std::string& path) {
    std::vector<unsigned char> bytes;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return bytes;
    unsigned char chunk[4096];
    int got;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    gzclose(file);
    return bytes;
}

// A PSF1 file: 0x36 0x04, a mode byte, the glyph height, then the glyphs.
bool read_psf1(const std::string& path, int expected_height, Glyphs& out) {
    const std::vector<unsigned char> bytes = read_gzip(path);
    if (bytes.size() < 4 || bytes[0] != 0x36 || bytes[1] != 0x04) {
        std::cerr << "make_fonts: " << path << " is not a PSF1 font\n";
        return false;
    }
    const int height = bytes[3];
    if (height != expected_height || bytes.size() < 4 + 256u * height) {
        std::cerr << "make_fonts: " << path << " has glyphs " << height << " rows high, expected "
                  << expected_height << "\n";
        return false;
    }
    out.height = height;
    out.rows.assign(bytes.begin() + 4, bytes.begin() + 4 + 256 * height);
    return true;
}

void copy_glyph(const Glyphs& from, int from_code, Glyphs& to, int to_code) {
    for (int row = 0; row < to.height; ++row)
        to.rows[to_code * to.height + row] = from.rows[from_code * from.height + row];
}

// Code page 865 differs from 437 in three glyphs; code page 850 has all three.
bool code_page_437(const std::string& dir, int height, Glyphs& out) {
    const std::string size = "8x" + std::to_string(height);
    Glyphs cp850;
    if (!read_psf1(dir + "/cp865-" + size + ".psf.gz", height, out) ||
        !read_psf1(dir + "/cp850-" + size + ".psf.gz", height, cp850))
        return false;
    copy_glyph(cp850, 0xBD, out, 0x9B);  // cent sign
    copy_glyph(cp850, 0xBE, out, 0x9D);  // yen sign
    copy_glyph(cp850, 0xAF, out, 0xAF);  // right guillemet
    return true;
}

void write_font(std::ostream& out, const char* name, const Glyphs& glyphs) {
    out << "const std::array<std::uint8_t, 256 * " << glyphs.height << "> " << name << " = {";
    for (std::size_t i = 0; i < glyphs.rows.size(); ++i) {
        if (i % 16 == 0) out << "\n   ";
        out << ' ' << static_cast<int>(glyphs.rows[i]) << ',';
    }
    out << "\n};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_fonts FONT_DIR OUTPUT.cpp\n";
        return 2;
    }
    const std::string dir = argv[1];
    Glyphs font8x14, font8x8, font8x16;
    if (!code_page_437(dir, 14, font8x14) || !code_page_437(dir, 8, font8x8) ||
        !read_psf1(dir + "/default8x16.psf.gz", 16, font8x16)) {
        std::cerr << "make_fonts: install Debian's console-data package (fonts looked for in "
                  << dir << ")\n";
        return 1;
    }
    std::ofstream out(argv[2]);
    out << "// Made by tools/make_fonts from the console-data package. Do not edit.\n"
           "#include \"platform/fonts.h\"\n\nnamespace platform {\n\n";
    write_font(out, "font_8x14", font8x14);
    write_font(out, "font_8x8", font8x8);
    write_font(out, "font_8x16", font8x16);
    out << "}  // namespace platform\n";
    return out ? 0 : 1;
}
