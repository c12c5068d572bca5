/*
 * Writes pictures with platform::write_png into a scratch directory and reads them back with
 * read_png to compare size, format, palette and pixels. Indexed and true-colour pictures go
 * through separate overloads. The last test covers input that must be refused without leaving a
 * file.
 */
#include <gtest/gtest.h>
#include <png.h>

#include "platform/host/png_file.h"
#include "png_reading.h"
#include "test_machine.h"

namespace {

TEST(PngFiles, IndexedPicturesReadBackIndexForIndexWithTheirPalettes) {
    struct Case {
        const char* what;
        platform::IndexedImage image;
        std::size_t palette_entries;  // in the file
    };
    std::vector<std::array<std::uint8_t, 3>> sixteen, full;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back({static_cast<std::uint8_t>(i * 16), 0, static_cast<std::uint8_t>(i)});
    for (int i = 0; i < 256; ++i)
        full.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
    // 37 is odd, so i * 37 modulo 256 goes through all 256 indices in each row before repeating;
    // pixel 7 gets 259 - 256 = 3.
    std::vector<std::uint8_t> every_index(256 * 3);
    for (std::size_t i = 0; i < every_index.size(); ++i)
        every_index[i] = static_cast<std::uint8_t>(i * 37);
    // The palette in the file reaches to the highest index used: with 16 colours and an index of
    // 20 it has 21 entries, 16 to 20 black.
    const Case cases[] = {
        {"256 colours", {256, 3, every_index, full}, 256},
        {"16 colours", {5, 2, {0, 15, 3, 3, 9, 1, 2, 4, 8, 15}, sixteen}, 16},
        // An index beyond the palette is black, as the window shows it.
        {"an index beyond the palette", {3, 1, {1, 20, 0}, sixteen}, 21},
        {"one pixel", {1, 1, {0}, {{1, 2, 3}}}, 1},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        const auto file = dir.path() / "a.png";
        ASSERT_TRUE(platform::write_png(file, c.image)) << c.what;
        const ReadPng png = read_png(file);
        ASSERT_TRUE(png.ok) << c.what;
        EXPECT_EQ(png.width, c.image.width) << c.what;
        EXPECT_EQ(png.height, c.image.height) << c.what;
        // Even a picture of one colour uses 8 bits, so a sample is one byte and compares directly
        // with a pixel.
        EXPECT_EQ(png.bit_depth, 8) << c.what;
        EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE) << c.what;
        EXPECT_EQ(png.samples, c.image.pixels) << c.what;
        // The loop reads three bytes per entry, so a shorter palette must stop the test first.
        ASSERT_EQ(png.palette.size(), 3 * c.palette_entries) << c.what;
        for (std::size_t i = 0; i < c.palette_entries; ++i) {
            const std::array<std::uint8_t, 3> colour =
                i < c.image.palette.size() ? c.image.palette[i] : std::array<std::uint8_t, 3>{};
            EXPECT_EQ((std::array<std::uint8_t, 3>{png.palette[3 * i], png.palette[3 * i + 1],
                                                   png.palette[3 * i + 2]}),
                      colour)
                << c.what << ", entry " << i;
        }
    }
}

TEST(PngFiles, TrueColourPicturesReadBackPixelForPixel) {
    std::vector<std::uint32_t> gradient(97 * 61);
    // The cast keeps the low 32 bits, which varies the alpha byte too: pixel 0 is 0 and pixel 1 is
    // 0x9E3779B1.
    for (std::size_t i = 0; i < gradient.size(); ++i)
        gradient[i] = static_cast<std::uint32_t>(i * 2654435761u);
    for (const bool alpha : {false, true}) {
        ScratchDirectory dir;
        const auto file = dir.path() / "a.png";
        ASSERT_TRUE(platform::write_png(file, 97, 61, gradient, alpha));
        const ReadPng png = read_png(file);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.colour_type, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB);
        // Without alpha the file drops the top byte, and pixel 1 reads back as 0xFF3779B1.
        std::vector<std::uint32_t> expected = gradient;
        if (!alpha)
            for (std::uint32_t& pixel : expected)
                pixel |= 0xFF000000u;
        EXPECT_EQ(argb_pixels(png), expected) << (alpha ? "with alpha" : "opaque");
    }
}

TEST(PngFiles, APictureWithoutPixelsOrAPlaceIsNotWritten) {
    ScratchDirectory dir;
    EXPECT_FALSE(platform::write_png(dir.path() / "a.png", 0, 0, {}, false));
    // Three pixels cannot fill 2 x 2.
    EXPECT_FALSE(platform::write_png(dir.path() / "b.png", 2, 2, {1, 2, 3}, false));
    EXPECT_FALSE(platform::write_png(dir.path() / "missing" / "c.png", 1, 1, {1}, false));
    // A refusal leaves no partial file, and the missing folder is not created.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
