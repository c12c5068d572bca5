#include <gtest/gtest.h>

#include <vector>

#include "display/frame_buffer.h"
#include "display/screens.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/host/screen_image.h"
#include "platform/runtime.h"
#include "test_machine.h"

namespace {

using platform::Picture;

Picture picture(TestMachine& t) {
    return t.machine.screen.picture();
}

int count_pixels(const Picture& p, std::uint8_t value) {
    int count = 0;
    for (const std::uint8_t pixel : p.pixels)
        count += pixel == value;
    return count;
}

TEST(MenuScreen, AModeChangeClearsTheScreenAndLoadsTheSixteenColours) {
    TestMachine t;
    t.run([] {
        enter_menu_screen();
        platform::GrFilledBox(0, 0, 320, 200, 4);
        enter_menu_screen();
    });
    const Picture p = picture(t);
    EXPECT_EQ(p.mode, platform::ScreenMode::menu);
    EXPECT_EQ(count_pixels(p, 0), 64000);
    // 128 shows as half intensity, 64 as a quarter, 255 as full: the DAC keeps six bits.
    EXPECT_EQ(p.palette[1].blue, 32);
    EXPECT_EQ(p.palette[6].green, 16);
    EXPECT_EQ(p.palette[15].red, 63);
    EXPECT_EQ(platform::display_component(63), 255);
    EXPECT_EQ(platform::display_component(32), 130);
    // A screenshot of the menu screen carries its sixteen colours as displayed.
    const platform::IndexedImage image = platform::screen_image(p);
    ASSERT_EQ(image.palette.size(), 16u);
    EXPECT_EQ(image.palette[9], (std::array<std::uint8_t, 3>{65, 65, 255}));
}

TEST(MenuScreen, FilledBoxOfTheWholeScreenFillsExactlyIt) {
    TestMachine t;
    t.run([] {
        enter_menu_screen();
        platform::GrFilledBox(0, 0, 320, 200, 12);
    });
    EXPECT_EQ(count_pixels(picture(t), 12), 64000);

    t.run([] {
        enter_menu_screen();
        platform::GrFilledBox(30, 20, 10, 5, 3);  // corners in either order
    });
    const Picture p = picture(t);
    EXPECT_EQ(count_pixels(p, 3), 21 * 16);
    EXPECT_EQ(p.pixel(10, 5), 3);
    EXPECT_EQ(p.pixel(30, 20), 3);
    EXPECT_EQ(p.pixel(31, 20), 0);
}

TEST(MenuScreen, ColourValuesChooseIndexAndWriteMode) {
    struct Case {
        std::int32_t colour;
        std::uint8_t before, after;
    };
    const Case cases[] = {
        {75, 5, 11},               // the low four bits: light cyan
        {-1, 5, 5},                // and with 15: unchanged
        {-16, 5, 0},               // and with 0: black
        {(1 << 24) | 3, 5, 6},     // exclusive or
        {(2 << 24) | 10, 5, 15},   // or
        {(3 << 24) | 12, 13, 12},  // and
    };
    for (const Case& c : cases) {
        TestMachine t;
        t.run([&] {
            enter_menu_screen();
            platform::GrFilledBox(0, 0, 319, 199, c.before);
            platform::GrPlot(7, 7, c.colour);
            platform::GrFilledBox(20, 20, 21, 21, c.colour);
        });
        const Picture p = picture(t);
        EXPECT_EQ(p.pixel(7, 7), c.after) << "plot, colour " << c.colour;
        EXPECT_EQ(p.pixel(21, 21), c.after) << "box, colour " << c.colour;
        EXPECT_EQ(p.pixel(8, 7), c.before);
    }
}

TEST(MenuScreen, CirclesAndLinesAreClippedAndWhole) {
    TestMachine t;
    t.run([] {
        enter_menu_screen();
        platform::GrFilledCircle(160, 100, 10, 15);
        platform::GrFilledCircle(2, 2, 10, 9);     // mostly off the screen
        platform::GrLine(300, 190, 330, 190, 14);  // runs off the right edge
        platform::GrLine(155, 150, 155, 152, 9);
    });
    const Picture p = picture(t);
    EXPECT_EQ(p.pixel(160, 90), 15);
    EXPECT_EQ(p.pixel(150, 100), 15);
    EXPECT_EQ(p.pixel(170, 100), 15);
    EXPECT_EQ(p.pixel(171, 100), 0);
    EXPECT_EQ(p.pixel(167, 107), 15);
    EXPECT_EQ(p.pixel(168, 108), 0) << "a filled circle is round, not square";
    EXPECT_EQ(p.pixel(0, 0), 9);
    EXPECT_EQ(p.pixel(319, 190), 14);
    EXPECT_EQ(p.pixel(299, 190), 0);
    for (int y = 150; y <= 152; ++y)
        EXPECT_EQ(p.pixel(155, y), 9);
    EXPECT_EQ(p.pixel(155, 153), 0);
}

// Whether the 8 x 14 glyph of `character` stands with its top-left corner at (x, y), as far as
// the screen reaches.
bool glyph_at(const Picture& p, int x, int y, unsigned char character, int foreground,
              int background) {
    for (int row = 0; row < 14; ++row)
        for (int column = 0; column < 8 && x + column < 320; ++column) {
            const bool ink = platform::font_8x14[character * 14 + row] & (0x80 >> column);
            if (p.pixel(x + column, y + row) != (ink ? foreground : background)) return false;
        }
    return true;
}

TEST(MenuScreen, TextPaintsWholeCellsAndIsCutAtTheRightEdge) {
    TestMachine t;
    const char* text = "Use LEFT and RIGHT arrowkeys to move.";
    t.run([&] {
        enter_menu_screen();
        platform::GrFilledBox(0, 0, 319, 199, 4);
        kirjoitaXY(30, 110, text, 9, 0);
    });
    const Picture p = picture(t);
    EXPECT_TRUE(glyph_at(p, 30, 110, 'U', 9, 0));
    EXPECT_TRUE(glyph_at(p, 38, 110, 's', 9, 0));
    // The last character starts at column 318 and loses all but its first two columns.
    EXPECT_TRUE(glyph_at(p, 318, 110, '.', 9, 0));
    for (int y = 110; y < 124; ++y)
        EXPECT_EQ(p.pixel(29, y), 4) << "nothing wraps round, row " << y;
    EXPECT_EQ(p.pixel(30, 109), 4);
    EXPECT_EQ(p.pixel(30, 124), 4);
}

TEST(FrameBuffer, BoxesFillTheirBytesAndNeverPastTheEnd) {
    TestMachine t;
    std::vector<std::uint8_t> memory(64000 + 640, 0xAA);
    game.buf = memory.data();
    piirra_boxi(0, 0, 320, 200, 7);
    EXPECT_EQ(std::count(memory.begin(), memory.begin() + 64000, 7), 64000);
    EXPECT_EQ(std::count(memory.begin() + 64000, memory.end(), 0xAA), 640);

    std::fill(memory.begin(), memory.end(), 0);
    piirra_boxi(10, 10, 310, 190, 300);  // the colour's low byte: 44
    EXPECT_EQ(memory[10 * 320 + 10], 44);
    EXPECT_EQ(memory[190 * 320 + 310], 44);
    EXPECT_EQ(memory[10 * 320 + 9], 0);
    EXPECT_EQ(memory[190 * 320 + 311], 0);
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 44), 301 * 181);

    std::fill(memory.begin(), memory.end(), 0);
    // Bytes before the buffer are skipped; columns off the left edge of row 1 are the end of
    // row 0.
    piirra_boxi(-5, 0, 2, 1, 9);
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 9), 3 + 8);
    EXPECT_EQ(memory[315], 9);
    piirra_boxi(0, 1000000, 5, 2000000000, 9);  // far past the end: nothing, and at once
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 9), 11);
}

TEST(PlayScreen, FramesAndConsoleText) {
    TestMachine t;
    std::vector<std::uint8_t> frame(64000);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i % 251 + 1);
    game.buf = frame.data();
    t.run([] {
        enter_play_screen();
        flippaa();
        platform::console_printf("somewhere\nelse");
        platform::clrscr();
        platform::console_printf("AB\n");
    });
    Picture p = picture(t);
    EXPECT_EQ(p.mode, platform::ScreenMode::play);
    EXPECT_EQ(p.palette[1].blue, 42);
    // After clrscr the text starts at the top-left cell, whole cells in light grey on black.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 16; ++column) {
            const unsigned char character = column < 8 ? 'A' : 'B';
            const bool ink = platform::font_8x8[character * 8 + row] & (0x80 >> (column % 8));
            ASSERT_EQ(p.pixel(column, row), ink ? 7 : 0) << column << "," << row;
        }
    EXPECT_EQ(p.pixel(16, 20), frame[20 * 320 + 16]);

    t.run([] { flippaa(); });
    p = picture(t);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), p.pixels.begin()))
        << "the next frame covers the console text completely";
}

}  // namespace
