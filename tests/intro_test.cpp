#include <gtest/gtest.h>

#include <cmath>

#include "menu/intro.h"
#include "menu/logo_screen.h"
#include "menu_screen_run.h"
#include "platform/runtime.h"

namespace {

constexpr std::int32_t black = 0, blue = 1, cyan = 3, red = 4, magenta = 5, light_grey = 7,
                       light_blue = 9, light_red = 12, yellow = 14;

using LogoScreen = MenuScreenRun;
using Intro = MenuScreenRun;

TEST_F(LogoScreen, WithEnterAlreadyDownPressEnterIsNeverDrawn) {
    // At 0.4 s the screen waits its 20 x nopee; the second look comes between the end of that
    // wait and the clearing of the screen.
    run(logo_screen, 400, "0 down ENTER\n", 2, {0.4, 0.8000005});
    ASSERT_GE(ended, 0);
    EXPECT_EQ(ended - started, seconds(0.8) + platform::VirtualMachine::poll_cost)
        << "not one look at ENTER after the wait";
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "look " << i);
        const platform::Picture p = shot(i);
        EXPECT_EQ(picture_mismatch(p, 120, 50, game.sprite1, 10, 15, 5, black), "");
        EXPECT_EQ(text_mismatch(p, 40, 160, "Brimwold presents", blue, light_grey), "");
        EXPECT_EQ(box_mismatch(p, 0, 180, 319, 199, black), "");
    }
    EXPECT_EQ(box_mismatch(screen(), 0, 0, 319, 199, black), "");
}

TEST_F(LogoScreen, PressEnterShowsAfterTheWaitUntilEnter) {
    run(logo_screen, 400, "2 tap ENTER\n", 3, {0.7, 1.5});
    EXPECT_NEAR(static_cast<double>(ended) / 1e9, 2.0, 0.001);
    EXPECT_EQ(box_mismatch(shot(0), 0, 180, 319, 199, black), "");
    EXPECT_EQ(text_mismatch(shot(1), 100, 180, "PRESS ENTER...", blue, light_grey), "");
    EXPECT_EQ(box_mismatch(screen(), 0, 0, 319, 199, black), "");
}

// Whether every pixel whose centre lies nearer (160, 100) than `inner`, or farther than `outer`
// but on the screen, has the colour given for it.
std::string circle_mismatch(const platform::Picture& p, double inner, int inside, double outer,
                            int outside) {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double d = std::hypot(x - 160, y - 100);
            if (y < 14 && x < 120) continue;  // the camera's caption
            if (d < inner && p.pixel(x, y) != inside)
                return differs(x, y, p.pixel(x, y), inside, "inside");
            if (d > outer && p.pixel(x, y) != outside)
                return differs(x, y, p.pixel(x, y), outside, "outside");
        }
    return "";
}

TEST_F(Intro, EachStageShowsItsPicturesInTheirPlacesAndColours) {
    // At the speed 400: the first wait until 0.8 s, the missile's 65 steps of 0.04 s until
    // 3.4 s, the zoom's 8 steps of 0.4 s until 6.6 s, the flash until 7.2 s, the title until
    // 7.8 s, the wipe's 32 steps of 0.02 s until 8.44 s.
    const std::vector<double> times = {0.4, 0.8 + 0.04 * 10 + 0.02, 3.39, 3.6, 4.8, 6.4, 6.9,
                                       7.5, 7.8 + 0.02 * 5 + 0.01};
    run(alkudemo, 400, "", 10, times);
    ASSERT_EQ(ended - started, std::int64_t{84'400} * platform::delay_unit_nanoseconds);

    const platform::Picture start = shot(0);
    EXPECT_EQ(picture_mismatch(start, 145, 30, game.sprite4, 10, 10, 2, black), "");
    EXPECT_EQ(picture_mismatch(start, 140, 150, game.sprite1, 15, 15, 2, black), "");
    EXPECT_EQ(box_mismatch(start, 0, 50, 319, 149, black), "");

    // The missile: a three-pixel body on column 155 and two fins below it, with nothing left
    // behind it.
    const auto missile_at = [](const platform::Picture& p, int y) -> std::string {
        constexpr int b = black, l = light_blue;
        const int rows[5][3] = {{b, l, b}, {b, l, b}, {b, l, b}, {l, b, l}, {b, b, b}};
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (p.pixel(154 + c, y + r) != rows[r][c])
                    return differs(154 + c, y + r, p.pixel(154 + c, y + r), rows[r][c], "missile");
        return box_mismatch(p, 154, y + 5, 156, 149, black);
    };
    EXPECT_EQ(missile_at(shot(1), 135), "") << "the eleventh step";
    EXPECT_EQ(missile_at(shot(2), 81), "") << "the last step";
    EXPECT_EQ(picture_mismatch(shot(2), 145, 30, game.sprite4, 10, 10, 2, black), "");

    // The missile's camera: the dark round view in a magenta screen, its caption, and the
    // alien growing around (150, 100); step 0 shows nothing.
    const platform::Picture view = shot(3);
    EXPECT_EQ(text_mismatch(view, 0, 0, "MISSILE CAMERA:", light_red, magenta), "");
    EXPECT_EQ(circle_mismatch(view, 59, black, 61, magenta), "");
    EXPECT_EQ(picture_mismatch(shot(4), 135, 85, game.sprite4, 10, 10, 3, black), "");
    EXPECT_EQ(box_mismatch(shot(4), 120, 60, 134, 140, black), "");
    EXPECT_EQ(picture_mismatch(shot(5), 115, 65, game.sprite4, 10, 10, 7, black), "");
    EXPECT_EQ(box_mismatch(shot(5), 185, 60, 200, 140, black), "");

    // The hit's flash, then the title on the cyan view.
    EXPECT_EQ(circle_mismatch(shot(6), 59, yellow, 61, magenta), "");
    const platform::Picture title = shot(7);
    EXPECT_EQ(text_mismatch(title, 110, 80, "KORVANEX", red, cyan), "");
    EXPECT_EQ(text_mismatch(title, 110, 100, "v.1.01", red, cyan), "");
    EXPECT_EQ(text_mismatch(title, 0, 0, "MISSILE CAMERA:", light_red, magenta), "");
    EXPECT_EQ(box_mismatch(title, 140, 120, 180, 150, cyan), "");

    // The wipe's sixth step: black down to row 50, the rest as it was.
    const platform::Picture wipe = shot(8);
    EXPECT_EQ(box_mismatch(wipe, 0, 0, 319, 50, black), "");
    EXPECT_EQ(box_mismatch(wipe, 0, 51, 40, 199, magenta), "");
    EXPECT_EQ(text_mismatch(wipe, 110, 100, "v.1.01", red, cyan), "");

    EXPECT_EQ(box_mismatch(screen(), 0, 0, 319, 199, black), "");
}

TEST_F(Intro, LastsItsDelaysAtEverySpeedAndTheWipeWaitsNothingAtSpeedOne) {
    // 195 x nopee, and 32 waits of nopee / 2 in the wipe, in delay units of 100 us.
    const std::pair<std::int32_t, std::int64_t> speeds[] = {
        {400, 195 * 400 + 32 * 200}, {7, 195 * 7 + 32 * 3}, {1, 195}};
    for (const auto& [speed, units] : speeds) {
        run(alkudemo, speed, "", 100);
        EXPECT_EQ(ended - started, units * platform::delay_unit_nanoseconds)
            << "at the speed " << speed;
        EXPECT_EQ(box_mismatch(screen(), 0, 0, 319, 199, black), "") << "at the speed " << speed;
    }
}

}  // namespace
