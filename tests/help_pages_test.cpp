#include <gtest/gtest.h>

#include "display/sprites.h"
#include "menu/help_pages.h"
#include "menu_screen_run.h"
#include "platform/runtime.h"

namespace {

constexpr double page_delay = 0.2;  // 5 x nopee at the speed 400

struct Text {
    int x, y;
    const char* text;
    int rows = 14;  // fewer where the picture below covers the cells' bottom rows
};

struct Sprite {
    int x, y, slot;
};

std::string sprite_mismatch(const platform::Picture& screen, const Sprite& p) {
    const int size = p.slot == 1 ? 15 : 10;
    return picture_mismatch(screen, p.x, p.y, sprite_slot(p.slot), size, size, 2, 0);
}

// The help pages as the menu runs them, at the speed 400.
class HelpPages : public MenuScreenRun {
  protected:
    void run(const std::string& keys, double until, const std::vector<double>& times,
             const std::function<void()>& before = {}) {
        MenuScreenRun::run(help_pages, 400, keys, until, times, before);
    }
};

TEST_F(HelpPages, EnterHeldRunsThroughEveryPageWithoutItsWaitElement) {
    // Each page's first line, and the box its wait element would cover.
    struct Page {
        Text first;
        int x1, y1, x2, y2;
    };
    const Page pages[] = {
        {{20, 20, "STORY:"}, 270, 160, 299, 189},
        {{20, 20, "THE GAME GOAL??"}, 20, 160, 307, 173},
        {{20, 20, "CONTROLS:"}, 100, 180, 119, 199},
        // The last line's cells reach row 180, where the wait element would begin.
        {{20, 10, "ENEMIES:"}, 70, 181, 89, 199},
        {{20, 10, "ROBOT"}, 70, 181, 89, 199},
        {{20, 10, "MAGMAMONSTER"}, 70, 170, 89, 189},
        {{20, 10, "More info that you may like to read"}, 20, 170, 283, 183},
        {{20, 10, "LUBG (Light Using Beam Gun)"}, 20, 150, 319, 163},
        {{20, 10, "LAVA BALLS"}, 20, 170, 319, 183},
    };
    std::vector<double> times;
    for (int page = 0; page < 9; ++page)
        times.push_back(page_delay * page + page_delay / 2);
    run("0 down ENTER\n", 5, times);
    ASSERT_GE(ended, 0) << "the pages did not end";
    // Nine delays of 5 x nopee, and the microseconds of one key read a page.
    EXPECT_GE(ended - started, seconds(9 * page_delay));
    EXPECT_LE(ended - started, seconds(9 * page_delay) + platform::delay_unit_nanoseconds);
    for (int page = 0; page < 9; ++page) {
        SCOPED_TRACE(testing::Message() << "page " << page + 1);
        const platform::Picture p = shot(static_cast<std::size_t>(page));
        const Page& expected = pages[page];
        EXPECT_EQ(text_mismatch(p, expected.first.x, expected.first.y, expected.first.text, 2, 0),
                  "");
        EXPECT_EQ(box_mismatch(p, expected.x1, expected.y1, expected.x2, expected.y2, 0), "");
    }
    EXPECT_EQ(box_mismatch(machine->machine.screen.picture(), 0, 0, 319, 199, 0), "");
}

TEST_F(HelpPages, TheFirstPageShowsTheShipWholeAfterADamagedGame) {
    std::vector<std::uint8_t> damaged;
    run("", 1, {0.5}, [&] {
        sprite_read("alusdam3.dat", 1);  // what play leaves after the third hit
        damaged.assign(game.sprite1.begin(), game.sprite1.end());
    });
    ASSERT_NE(damaged, std::vector<std::uint8_t>(game.sprite1.begin(), game.sprite1.end()));
    const platform::Picture p = shot(0);
    EXPECT_NE(picture_mismatch(p, 270, 160, damaged, 15, 15, 2, 0), "");
    EXPECT_EQ(sprite_mismatch(p, {270, 160, 1}), "");
    EXPECT_EQ(sprite_mismatch(p, {265, 50, 2}), "");
    EXPECT_EQ(sprite_mismatch(p, {295, 50, 2}), "");
    EXPECT_EQ(text_mismatch(p, 20, 180, "of that ship...", 2, 0), "");
}

TEST_F(HelpPages, EachPageShowsItsPicturesAndTheWeaponPagesTheirTextsToThePixel) {
    struct Page {
        std::vector<Text> texts;
        std::vector<Sprite> sprites;
    };
    const Page pages[] = {
        {{}, {{265, 50, 2}, {295, 50, 2}, {270, 160, 1}}},
        {{{20, 160, "is shown in the left side of screen)"}}, {}},
        {{{20, 140, "Press F2 to save and F3 to load game."}}, {{100, 180, 6}}},
        // The picture at row 180 is drawn over the bottom row of the line above it.
        {{{20, 167, "double pulsecannos.", 13}}, {{70, 105, 2}, {70, 180, 3}}},
        {{{20, 167, "They have special Extra Speed LUBGs", 13}}, {{70, 105, 4}, {70, 180, 5}}},
        {{{20, 150, "shooting spikes. 'Nuff said"}}, {{70, 85, 6}, {70, 170, 7}}},
        {{{20, 10, "More info that you may like to read"},
          {20, 30, "about... What are these pulse cannons"},
          {20, 50, "and LUBGs? How do they work?"},
          {20, 70, "I'll tell you..."},
          {20, 90, "PULSE CANNON"},
          {20, 110, "A small (size of a cow) weapon that"},
          {20, 130, "shoots sound waves. It may"},
          {20, 150, "destroy  your ship because the cannon"},
          {20, 170, "shoots the waves in smooth pulse."}},
         {}},
        // The last line is 40 characters from x = 20: the screen's edge cuts its last five.
        {{{20, 10, "LUBG (Light Using Beam Gun)"},
          {20, 30, "It collects light beams from the"},
          {20, 50, "environment. It works by the same way"},
          {20, 70, "as pulse cannon but it"},
          {20, 90, "needs less energy (the light is"},
          {20, 110, "their energy) and that's why it is"},
          {20, 130, "much faster."},
          {20, 150, "They are double as big as pulse cannons."}},
         {}},
        // 248 is drawn as the degree sign; the last line is cut in its final character.
        {{{20, 10, "LAVA BALLS"},
          {20, 30, "They are not really made of"},
          {20, 50, "melt rock. They include melt iron"},
          {20, 70, "and nickel too. The temparature of"},
          {20, 90,
           "the alloy is over 2000\xF8"
           "C so"},
          {20, 110, "the balls will burn your ship."},
          {20, 130, "PLASMA"},
          {20, 150, "Very hot helium. If the plasma beam"},
          {20, 170, "hits your ship it'll be badly shocked."}},
         {}},
    };
    // ENTER once a second: page k waits from about k - 0.8 s to k s.
    std::string keys;
    std::vector<double> times;
    for (int page = 1; page <= 9; ++page) {
        keys += std::to_string(page) + " tap ENTER\n";
        times.push_back(page - 0.5);
    }
    run(keys, 10, times);
    EXPECT_NEAR(static_cast<double>(ended) / 1e9, 9 + page_delay, 0.001);
    for (int page = 0; page < 9; ++page) {
        SCOPED_TRACE(testing::Message() << "page " << page + 1);
        const platform::Picture p = shot(static_cast<std::size_t>(page));
        for (const Text& text : pages[page].texts) {
            EXPECT_EQ(text_mismatch(p, text.x, text.y, text.text, 2, 0, text.rows), "");
            // What is cut at the right edge does not come back at the left.
            EXPECT_EQ(box_mismatch(p, 0, text.y, 19, text.y + 13, 0), "");
        }
        for (const Sprite& sprite : pages[page].sprites)
            EXPECT_EQ(sprite_mismatch(p, sprite), "");
    }
}

}  // namespace
