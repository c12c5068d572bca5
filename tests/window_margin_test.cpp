// The strip below a watched replay's picture: its text, and its bar with the marks on it, in
// their places and colours, within the strip however narrow or short it is.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/sdl/window_margin.h"

namespace {

constexpr std::uint32_t black = 0xFF000000, track = 0xFF555555, filled = 0xFFAAAAAA,
                        mark = 0xFFFFFFFF, warning = 0xFFFF5555;

TEST(WindowMargin, TheBarShowsHowFarAlongAndItsMarks) {
    EXPECT_EQ(platform::margin_height(720), 48);
    EXPECT_EQ(platform::margin_height(240), 24);
    EXPECT_EQ(platform::margin_height(1080), 72);
    const int width = 960, height = 48;  // at a scale of 2: the bar from 8 to 952, rows 40, 41
    platform::MarginContent content{"5:30 / 20:12", "LEFT", 0.5, {0.25}, {0.75}};
    const auto pixels = platform::margin_picture(content, width, height);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height));
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; };
    struct Case {
        const char* what;
        int x, y;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"the bar filled", 8 + 944 * 4 / 10, 40, filled},
        {"the bar beyond", 8 + 944 * 6 / 10, 41, track},
        {"a wave's start", 8 + 944 / 4, 39, mark},
        {"a game over", 8 + 944 * 3 / 4, 42, warning},
        {"before the bar", 4, 40, black},
        {"after the bar", 955, 40, black},
        {"below the bar's marks", 300, 47, black},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y), c.colour) << c.what;
    // The text: the left's from x 8, the right's up to 952, in the PC's light grey.
    const auto inked = [&](int from, int to) {
        for (int y = 4; y < 36; ++y)
            for (int x = from; x < to; ++x)
                if (at(x, y) == filled) return true;
        return false;
    };
    EXPECT_TRUE(inked(8, 8 + 16 * 12)) << "the left text";
    EXPECT_FALSE(inked(8 + 16 * 12, 952 - 16 * 4)) << "between the texts";
    EXPECT_TRUE(inked(952 - 16 * 4, 952)) << "the right text";

    content.progress = -1;
    const auto without = platform::margin_picture(content, width, height);
    EXPECT_TRUE(std::all_of(without.begin() + 38 * width, without.end(), [](std::uint32_t pixel) {
        return pixel == black;
    })) << "a bar drawn when there is none";
}

TEST(WindowMargin, TextLongerThanTheStripStaysWithinIt) {
    const std::string long_text(400, 'W');
    for (const auto& [width, height] : {std::pair{100, 24}, {3, 30}, {960, 5}, {0, 48}}) {
        const platform::MarginContent content{long_text, long_text, 2.0, {-1.0, 0.0, 1.0, 3.0}, {}};
        const auto pixels = platform::margin_picture(content, width, height);
        EXPECT_EQ(pixels.size(), static_cast<std::size_t>(width * height))
            << width << " x " << height;
    }
}

}  // namespace
