#include <gtest/gtest.h>

#include <fstream>

#include "app/simulator.h"
#include "display/screens.h"
#include "input/keyboard.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "shell/data_check.h"
#include "shell/outer_loop.h"
#include "test_machine.h"

namespace {

TEST(StartUp, TheSimulatorShowsStartUpThenTheOuterLoopGoingRound) {
    ScratchDirectory dir;
    const std::filesystem::path trace_file = dir.path() / "trace.jsonl";
    // Star master, so that the first shot to hit the ship ends a game; ENTER is held from the
    // start: through the speed screen and the logo, and from every game over back to the menu,
    // where the SPACE held with it chooses GAME at once.
    write_file(dir.path() / "korvanex.snd", {6, 1, 1, 1});
    std::ofstream(dir.path() / "keys.txt") << "0 down ENTER\n0 down SPACE\n";
    SimulatorOptions options = parse_simulator_options(
        {"--dir", dir.path().string(), "--keys", (dir.path() / "keys.txt").string(), "--until",
         "120", "--trace", trace_file.string()});
    options.data_directory = data_directory;
    std::ostringstream errors;
    EXPECT_EQ(run_simulator(options, errors), 0) << errors.str();

    const std::vector<std::string> lines = lines_of_file(trace_file);
    // Start-up reads the data files, then enters the menu screen once; every pass of the outer
    // loop shows the menu and enters play through the library's text mode, and a game over
    // sends it round again.
    const std::size_t checked = std::size(required_files);
    ASSERT_GT(lines.size(), checked);
    for (std::size_t i = 0; i < checked; ++i)
        EXPECT_NE(lines[i].find(R"("op":"read")"), std::string::npos) << lines[i];
    EXPECT_NE(lines[checked].find(R"("mode":"menu")"), std::string::npos) << lines[checked];
    const auto modes = events_of(lines, "mode");
    std::vector<std::string> game_overs;  // a cleared wave also prints, but goes on in play
    for (const std::string& line : events_of(lines, "console"))
        if (line.find("GAME OVER") != std::string::npos) game_overs.push_back(line);
    ASSERT_GE(game_overs.size(), 2u) << "the outer loop did not go round";
    ASSERT_GE(modes.size(), 2 + 3 * game_overs.size());
    for (std::size_t pass = 0; pass < game_overs.size(); ++pass) {
        const char* expected[] = {"menu", "text", "play"};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string& line = modes[1 + 3 * pass + i];
            EXPECT_NE(line.find(std::string(R"("mode":")") + expected[i]), std::string::npos)
                << "pass " << pass << ": " << line;
        }
        EXPECT_LT(time_of(modes[3 + 3 * pass]), time_of(game_overs[pass]));
        EXPECT_GT(time_of(modes[4 + 3 * pass]), time_of(game_overs[pass]));
    }
}

TEST(StartUp, ANormalGameStartsAtWaveOneWithoutTheWelcomeScreen) {
    ScratchDirectory dir;
    // ENTER through the speed screen and the logo; SPACE chooses GAME once the intro has run.
    platform::VirtualSetup setup = setup_with_keys("0 down ENTER\n0 down SPACE\n", 9.6);
    setup.machine.current_directory = dir.path();
    TestMachine t(setup);
    t.run(game_main);
    EXPECT_EQ(game.alienwave, 48);
    EXPECT_EQ(t.machine.screen.mode(), platform::ScreenMode::play);
}

TEST(StartUp, ThePracticeCourseShowsItsWelcomeScreenUntilEnter) {
    ScratchDirectory dir;
    write_file(dir.path() / "korvanex.snd", {6, 5, 2, 1});  // the practice course
    // ENTER leaves the speed screen and the logo, and is let go before the welcome screen
    // looks; SPACE chooses GAME once the intro has run.
    platform::VirtualSetup setup =
        setup_with_keys("0 down ENTER\n1 up ENTER\n9.5 tap SPACE\n30 down ENTER\n", 30.05);
    setup.machine.current_directory = dir.path();
    TestMachine t(setup);
    t.run(game_main);
    const auto modes = events_of(t.trace_lines(), "mode");
    ASSERT_GE(modes.size(), 4u);
    // The welcome screen waits on the menu screen; play begins once ENTER is down.
    EXPECT_NE(modes[1].find("menu"), std::string::npos);
    EXPECT_NE(modes[3].find("play"), std::string::npos);
    EXPECT_NEAR(time_of(modes[3]), 30.0, 0.001);
    EXPECT_EQ(game.alienwave, 105);
    // Half a virtual minute of waiting took a handful of skipped waits, not millions of polls.
    EXPECT_GE(t.machine.skipped_waits(), 1u);
}

TEST(StartUp, TheWelcomeScreensTexts) {
    TestMachine t(setup_with_keys("0 down ENTER\n", 1));
    t.run([] {
        setkeyhandler();
        enter_menu_screen();
        platform::GrFilledBox(0, 0, 320, 200, 4);  // the welcome screen clears it first
        practice_welcome_screen();
    });
    const platform::Picture p = t.machine.screen.picture();
    const auto cell_matches = [&](int x, int y, unsigned char c, int fg) {
        for (int row = 0; row < 14; ++row)
            for (int column = 0; column < 8 && x + column < 320; ++column) {
                const bool ink = platform::font_8x14[c * 14 + row] & (0x80 >> column);
                if (p.pixel(x + column, y + row) != (ink ? fg : 0)) return false;
            }
        return true;
    };
    EXPECT_TRUE(cell_matches(120, 50, 'W', 9));
    EXPECT_TRUE(cell_matches(50, 70, 'S', 9));
    EXPECT_TRUE(cell_matches(318, 110, '.', 9));
    EXPECT_TRUE(cell_matches(40, 130, 'U', 9));
    EXPECT_TRUE(cell_matches(55, 150, 'P', 9));
    // ENTER already down: the wait ends before "PRESS ENTER" is ever drawn.
    for (int y = 180; y < 194; ++y)
        for (int x = 120; x < 208; ++x)
            ASSERT_EQ(p.pixel(x, y), 0) << x << "," << y;
}

TEST(StartUp, WithoutMemoryTheProgramSaysSoAndEnds) {
    platform::VirtualSetup setup = setup_with_keys("", 1);
    setup.machine.conventional_memory = 1000;
    TestMachine t(setup);
    EXPECT_EQ(t.run(game_main), 1);
    EXPECT_EQ(game.installed, 0) << "the keyboard handler was not restored";
    auto lines = t.trace_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              R"({"t":0.000000,"ev":"console","text":"Not enought conventional memory!\n"})");
    EXPECT_EQ(lines.back(), R"({"t":0.000000,"ev":"exit","status":1})");
    EXPECT_TRUE(events_of(lines, "mode").empty()) << "a screen mode was entered";
    // Still in text mode, where the message shows on the first line.
    const platform::Picture p = t.machine.screen.picture();
    EXPECT_EQ(p.mode, platform::ScreenMode::text);
    const std::string first_line(p.text.begin(), p.text.begin() + 32);
    EXPECT_EQ(first_line, "Not enought conventional memory!");
}

TEST(StartUp, AnAllocationFailureEndsTheProgramWithOneLine) {
    TestMachine t;
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.run([] { throw std::bad_alloc(); }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "korvanex: out of memory\n");
    EXPECT_EQ(t.trace_lines().back(), R"({"t":0.000000,"ev":"exit","status":1})");
}

}  // namespace
