#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>

#include "display/screens.h"
#include "input/keyboard.h"
#include "input/speed_screen.h"
#include "test_machine.h"

namespace {

struct SpeedRun {
    std::int32_t result = 0;
    std::string file;  // speed.spa afterwards
    platform::Picture screen;
    std::vector<platform::IndexedImage> shots;
    std::vector<std::string> trace;
    std::int64_t end = 0;           // the virtual time the screen returned at
    std::uint64_t passed_over = 0;  // poll points of repeating loops passed over
};

// The speed screen on a fresh machine: `file` as speed.spa (nullptr: none), a key script.
SpeedRun run_speed_screen(const char* file, const std::string& keys, double until = 30,
                          const std::function<void(platform::VirtualSetup&)>& adjust = {}) {
    ScratchDirectory dir;
    if (file) std::ofstream(dir.path() / "speed.spa", std::ios::binary) << file;
    platform::VirtualSetup setup = setup_with_keys(keys, until);
    setup.machine.current_directory = dir.path();
    if (adjust) adjust(setup);
    TestMachine t(setup);
    SpeedRun run;
    const auto status = t.run([&] {
        setkeyhandler();
        enter_menu_screen();
        run.result = saada_nopeus();
    });
    EXPECT_EQ(status, 0) << "the speed screen did not return";
    std::ifstream in(dir.path() / "speed.spa", std::ios::binary);
    run.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    run.screen = t.machine.screen.picture();
    for (const auto& [shot, image] : t.machine.screenshots())
        run.shots.push_back(image);
    run.trace = t.trace_lines();
    run.end = t.machine.now();
    run.passed_over = t.machine.passed_over_points();
    return run;
}

TEST(SpeedScreen, EnterAlreadyDownKeepsTheFilesValueAndWritesItBack) {
    const SpeedRun run = run_speed_screen("-------", "0 down ENTER\n");
    EXPECT_EQ(run.result, 7);
    EXPECT_EQ(run.file, "-------");
}

TEST(SpeedScreen, WithoutAFileTheSpeedStartsFrom400) {
    const SpeedRun run = run_speed_screen(nullptr, "0 down ENTER\n");
    EXPECT_EQ(run.result, 400);
    EXPECT_EQ(run.file, std::string(400, '-'));
}

TEST(SpeedScreen, EveryByteCountsButADroppedCarriageReturn) {
    // 'a', 'b' and '-' count, the carriage return is dropped, the line feed counts.
    EXPECT_EQ(run_speed_screen("ab-\r\n", "0 down ENTER\n").result, 4);
    EXPECT_EQ(run_speed_screen("--\xff--", "0 down ENTER\n").result, 2);
}

TEST(SpeedScreen, TheMarkerStandsAtHalfTheValue) {
    for (const int dashes : {0, 100, 399, 639}) {
        const SpeedRun run =
            run_speed_screen(std::string(dashes, '-').c_str(), "0.001 down ENTER\n");
        const int marker = dashes / 2;
        for (int x = 0; x < 320; ++x)
            for (const int y : {30, 47})
                ASSERT_EQ(run.screen.pixel(x, y), x == marker || x == marker + 1 ? 1 : 2)
                    << dashes << " dashes: column " << x << ", row " << y;
        EXPECT_EQ(run.screen.pixel(marker, 48), 0);
    }
}

TEST(SpeedScreen, TheArrowsChangeTheValueByOneAStep) {
    // From 50, a step waits 50 units (5 ms) and then reads the arrows; ENTER ends the screen at
    // the next step.
    struct Case {
        const char* key;
        double enter_at;
        std::int32_t expected;
    };
    const Case cases[] = {{"LEFT", 0.0049, 49},
                          {"LEFT", 0.0097, 48},
                          {"RIGHT", 0.0049, 51},
                          {"RIGHT", 0.0099, 52},
                          {"LEFT RIGHT", 0.0097, 50}};
    for (const Case& c : cases) {
        std::string keys;
        std::istringstream names(c.key);
        for (std::string name; names >> name;)
            keys += "0 down " + name + "\n";
        keys += std::to_string(c.enter_at) + " down ENTER\n";
        const SpeedRun run = run_speed_screen(std::string(50, '-').c_str(), keys);
        EXPECT_EQ(run.result, c.expected) << c.key << ", ENTER at " << c.enter_at;
        EXPECT_EQ(run.file, std::string(static_cast<std::size_t>(c.expected), '-'));
    }
}

TEST(SpeedScreen, ANegativeValueWritesAnEmptyFile) {
    const SpeedRun run = run_speed_screen("", "0 down LEFT\n0.001 down ENTER\n");
    EXPECT_LT(run.result, 0);
    EXPECT_EQ(run.file, "");
}

TEST(SpeedScreen, BelowOneTheBallRunsTheSameWhetherOrNotItsRoundsArePassedOver) {
    // From an empty file the speed is 0: no step waits, and the moving ball keeps the screen
    // from ever standing still. The machine passes over whole rounds of the ball; with that
    // on or off, the speed screen must do and show the same to the nanosecond.
    struct Case {
        const char* what;
        const char* keys;
    };
    const Case cases[] = {
        {"a tap of LEFT to -1, then two of RIGHT to 1 (the ball shown at each step's wait)",
         "0.001 down LEFT\n0.001001 up LEFT\n0.012 down RIGHT\n0.012001 up RIGHT\n"
         "0.013 down RIGHT\n0.013001 up RIGHT\n0.02 down ENTER\n"},
        // Every step takes one off the speed while nothing on the screen changes but the ball.
        {"LEFT held for 4 ms, then let go", "0.001 down LEFT\n0.005 up LEFT\n0.015 down ENTER\n"},
    };
    for (const Case& c : cases) {
        const auto shots_at = [](bool pass_over) {
            return [pass_over](platform::VirtualSetup& setup) {
                setup.pass_over_loops = pass_over;
                for (const double at : {0.0005, 0.008, 0.0145})
                    setup.screenshots.push_back({seconds(at), "unused.png"});
            };
        };
        const SpeedRun passed = run_speed_screen("", c.keys, 1, shots_at(true));
        const SpeedRun every_round = run_speed_screen("", c.keys, 1, shots_at(false));
        EXPECT_EQ(passed.result, every_round.result) << c.what;
        EXPECT_EQ(passed.file, every_round.file) << c.what;
        EXPECT_EQ(passed.end, every_round.end) << c.what;
        EXPECT_EQ(passed.trace, every_round.trace) << c.what;
        ASSERT_EQ(passed.shots.size(), 3u) << c.what;
        ASSERT_EQ(every_round.shots.size(), 3u) << c.what;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(passed.shots[i].pixels == every_round.shots[i].pixels)
                << c.what << ": screenshot " << i;
        EXPECT_EQ(every_round.passed_over, 0u) << c.what;
        EXPECT_GT(passed.passed_over, 0u) << c.what << ": no round was passed over";
    }
}

TEST(SpeedScreen, TheDetectionCountsDelaysForFiveToSixSeconds) {
    // The count runs until the clock's seconds have gone up by six: 5 to 6 seconds of one-unit
    // delays, a 138th of them.
    const SpeedRun at_a_second = run_speed_screen("", "0 down CTRL\n", 30);
    const SpeedRun late_in_it =
        run_speed_screen(std::string(400, '-').c_str(), "0.9 down CTRL\n", 30);
    for (const SpeedRun* run : {&at_a_second, &late_in_it}) {
        EXPECT_GE(run->result, 50000 / 138);
        EXPECT_LE(run->result, 60000 / 138);
        EXPECT_EQ(run->file, std::string(static_cast<std::size_t>(run->result), '-'));
    }
    EXPECT_EQ(at_a_second.result, 60000 / 138);
    EXPECT_LT(late_in_it.result, at_a_second.result);
}

TEST(SpeedScreen, ASpeedThatCannotBeKeptStillHoldsForTheRun) {
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.path() / "speed.spa");  // nothing can replace it
    platform::VirtualSetup setup = setup_with_keys("0 down ENTER\n", 1);
    setup.machine.current_directory = dir.path();
    TestMachine t(setup);
    std::int32_t speed = 0;
    testing::internal::CaptureStderr();
    t.run([&] {
        setkeyhandler();
        enter_menu_screen();
        speed = saada_nopeus();
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(speed, 400);
    EXPECT_NE(said.find("could not write speed.spa; the speed 400 holds for this run only"),
              std::string::npos)
        << said;
}

TEST(SpeedScreen, AHugeFileGivesTheHighestSpeedThatNoDelayOverflows) {
    static_assert(std::int64_t{highest_speed} * 40 <= std::numeric_limits<std::int32_t>::max());
    ScratchDirectory dir;
    // 2.5 GiB of a sparse file's hole: counted byte by byte, more than 32 bits hold.
    write_file(dir.path() / "speed.spa", {});
    std::filesystem::resize_file(dir.path() / "speed.spa", std::uintmax_t{5} << 29);
    platform::VirtualSetup setup = setup_with_keys("0 down ENTER\n", 1);
    setup.machine.current_directory = dir.path();
    platform::VirtualMachine machine(setup);  // no trace: it would list every byte written
    game = GameState{};
    std::int32_t speed = 0;
    machine.run([&] {
        setkeyhandler();
        enter_menu_screen();
        speed = saada_nopeus();
    });
    EXPECT_EQ(speed, highest_speed);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "speed.spa"),
              static_cast<std::uintmax_t>(highest_speed));
}

}  // namespace
