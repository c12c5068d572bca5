#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "game_run.h"
#include "screen_checks.h"
#include "shell/outer_loop.h"
#include "state/game_state.h"
#include "test_machine.h"

// The whole program from its first moment, as a player meets it: the screens it shows and the
// files it leaves, with keys held and pressed where nobody planned them.

namespace {

// Where a filled circle of radius 10 around (cx, cy) is not in `inside`, or the ring just
// outside it not in `outside`; "" when both hold.
std::string ball_mismatch(const platform::Picture& p, int cx, int cy, int inside, int outside) {
    for (int y = cy - 14; y <= cy + 14; ++y)
        for (int x = std::max(0, cx - 14); x <= cx + 14; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d <= 9 && p.pixel(x, y) != inside)
                return differs(x, y, p.pixel(x, y), inside, "ball");
            if (d >= 12 && d <= 14 && p.pixel(x, y) != outside)
                return differs(x, y, p.pixel(x, y), outside, "around the ball");
        }
    return "";
}

TEST(WholeGame, TheSpeedScreenShowsItsScaleTextsAndBallThenTheDetectionsMessage) {
    constexpr int black = 0, blue = 1, green = 2, white = 15;
    ScratchDirectory dir;
    // Without a speed file the value is 400, 400 units a step: the eighth step's ball, at
    // column 16, shows from 0.28 s to 0.32 s.
    const GameRun setting(dir, "", 0.3);
    ASSERT_FALSE(setting.status.has_value()) << "the speed screen ended by itself";
    const platform::Picture& p = setting.t.machine.screen.picture();
    EXPECT_EQ(box_mismatch(p, 0, 30, 199, 47, green), "");
    EXPECT_EQ(box_mismatch(p, 200, 30, 201, 47, blue), "") << "the marker at half the value";
    EXPECT_EQ(box_mismatch(p, 202, 30, 319, 47, green), "");
    EXPECT_EQ(box_mismatch(p, 0, 0, 319, 29, black), "");
    const struct {
        int x, y;
        const char* text;
    } texts[] = {{1, 50, "<FAST"},
                 {270, 50, "SLOW>"},
                 {1, 100, "Set speed with keys <- and -> ,"},
                 {1, 120, "press ENTER when you're ready."},
                 {1, 140, "press CONTROL to do autodetection."}};
    for (const auto& t : texts)
        EXPECT_EQ(text_mismatch(p, t.x, t.y, t.text, green, black), "") << t.text;
    EXPECT_EQ(ball_mismatch(p, 16, 170, white, black), "");

    // CTRL clears the screen for the detection's message, which neither ENTER nor the arrows
    // end; the count runs until the clock's seconds have gone up by six.
    const GameRun detecting(dir, "0.5 down CTRL\n1 down ENTER\n1 down LEFT\n", 3);
    ASSERT_FALSE(detecting.status.has_value());
    const platform::Picture& q = detecting.t.machine.screen.picture();
    EXPECT_EQ(text_mismatch(q, 1, 50, "Please wait about 5 to 10", green, black), "");
    EXPECT_EQ(text_mismatch(q, 1, 70, "seconds... ", green, black), "");
    EXPECT_EQ(box_mismatch(q, 0, 84, 319, 199, black), "") << "the ball and the texts are gone";
    EXPECT_EQ(box_mismatch(q, 0, 0, 319, 49, black), "") << "the scale is gone";
}

// The longest time between two tones in [from, to): in play with the effects off and a tune
// on, a note starts each frame and is silenced after the frame's delay.
double longest_tone_gap(const GameRun& run, double from, double to) {
    double last = -1, longest = 0;
    for (const std::string& line : events_of(run.lines, "tone")) {
        const double t = time_of(line);
        if (t < from || t >= to) continue;
        if (last >= 0) longest = std::max(longest, t - last);
        last = t;
    }
    return longest;
}

TEST(WholeGame, F5SetsThePaceOfPlayAndItsTuneAndEnterHeldKeepsTheSpeed) {
    ScratchDirectory dir;
    write_file(dir.path() / "korvanex.snd", {5, 4, 2, 1});  // effects off, BATTLE
    write_file(dir.path() / "speed.spa", Bytes(100, '-'));
    // At the speed 100: ENTER held through the speed screen and the logo's 0.2 s; the intro
    // until 2.31 s; SPACE held chooses GAME and the wave starts at 2.37 s. F5 with ENTER held
    // leaves the speed screen at once, in each frame F5 is seen; then F5 and RIGHT held for
    // 1.5 s take the speed from 100 to 200.
    const GameRun run(dir,
                      "0 down ENTER\n0.3 up ENTER\n0.05 down SPACE\n2.5 up SPACE\n"
                      "3 down ENTER\n3 down F5\n3.015 up F5\n3.015 up ENTER\n"
                      "4 down F5\n4.015 up F5\n4.1 down RIGHT\n5.6 up RIGHT\n"
                      "5.7 down ENTER\n5.75 up ENTER\n",
                      7);
    ASSERT_FALSE(run.status.has_value()) << "the program ended";
    const std::string written = R"("name":"speed.spa","op":"write")";
    std::vector<Bytes> speeds;
    for (const std::string& line : events_of(run.lines, "file"))
        if (line.find(written) != std::string::npos && time_of(line) > 2.9)
            speeds.push_back(bytes_of(line));
    ASSERT_GE(speeds.size(), 2u);
    EXPECT_EQ(speeds.back(), Bytes(200, '-'));
    speeds.pop_back();
    for (const Bytes& kept : speeds)
        EXPECT_EQ(kept, Bytes(100, '-')) << "ENTER held writes the speed back unchanged";
    const double back_in_play = run.when(R"("mode":"play")", 5.7);
    ASSERT_GT(back_in_play, 0);
    EXPECT_NEAR(back_in_play, 5.707, 0.002);
    EXPECT_NEAR(longest_tone_gap(run, 2.4, 2.99), 0.01, 1e-4);
    EXPECT_NEAR(longest_tone_gap(run, 3.05, 3.99), 0.01, 1e-4) << "the speed kept";
    EXPECT_NEAR(longest_tone_gap(run, back_in_play + 0.05, 7), 0.02, 1e-4);
    EXPECT_EQ(read_file(dir.path() / "speed.spa"), Bytes(200, '-'));
}

TEST(WholeGame, ASpeedBelowZeroIsKeptAsAnEmptyFileAndTheNextRunWaitsNowhere) {
    ScratchDirectory dir;
    // LEFT held on the speed screen: from 20 down to 0 takes 210 units, 0.021 s, of steps;
    // below 0 the steps wait nothing. ENTER then leaves it, and the logo at once, as the logo's
    // wait and the intro's take no time.
    write_file(dir.path() / "speed.spa", Bytes(20, '-'));
    const GameRun first(dir, "0 down LEFT\n0.0212 down ENTER\n0.0212 up LEFT\n0.1 up ENTER\n", 0.2);
    const std::string written = R"("name":"speed.spa","op":"write")";
    EXPECT_NEAR(first.when(written), 0.0212, 0.0001);
    EXPECT_EQ(read_file(dir.path() / "speed.spa"), Bytes{});
    EXPECT_NEAR(first.when(R"("name":"korvanex.snd","op":"read")"), 0.0212, 0.0001)
        << "the logo and the intro took no time";

    // The next run reads the speed 0: with ENTER and SPACE held from the start every screen
    // passes at once and the first wave is played at once.
    const GameRun second(dir, "0 down ENTER\n0 down SPACE\n", 0.05);
    EXPECT_NEAR(second.when(written), 0, 0.001);
    EXPECT_EQ(read_file(dir.path() / "speed.spa"), Bytes{});
    const double playing = second.when(R"("mode":"play")");
    EXPECT_GE(playing, 0) << "no wave was played";
    EXPECT_LT(playing, 0.001);
}

TEST(WholeGame, ControlAfterAGameOverPlaysTheWaveAgainAndTheTuneGoesOn) {
    ScratchDirectory dir;
    write_file(dir.path() / "korvanex.snd", {5, 1, 2, 1});  // effects off, Star master, BATTLE
    // A tune of its own in the current directory: entry i is 20 + i mod 100, so every note
    // sounds and says where in the tune it is.
    Bytes tune;
    for (int i = 0; i < 996; ++i)
        tune.push_back(static_cast<std::uint8_t>(20 + i % 100 + 47));
    write_file(dir.path() / "muspop.dat", tune);
    // The ship stands at column 100 until a shot ends the game (armor 0); CONTROL, then the
    // pause in the wave played again.
    const GameRun run(dir,
                      "0 down ENTER\n1 up ENTER\n1 down SPACE\n9.5 up SPACE\n"
                      "25 tap CTRL\n26 tap ESC\n",
                      27);
    const double over = run.when("GAME OVER");
    ASSERT_GT(over, 9.5) << "the ship was never hit";
    ASSERT_LT(over, 25);
    // The rest of the game-over frame runs after CONTROL, then the same wave is set up at once:
    // no menu, no mode change, no start delay.
    const double again = run.when(R"("name":"waves.rkk","op":"read")", over);
    EXPECT_NEAR(again, 25.04, 0.001);
    EXPECT_LT(run.when(R"("ev":"mode")", over), 0) << "the screen mode changed";
    EXPECT_GT(run.when("Current alienwave: 1 / 52", again), 0);

    // Every note of play, before and after the restart, is the next entry from entry 1 on.
    std::vector<int> notes;
    for (const std::string& line : events_of(run.lines, "tone")) {
        const auto at = line.find(R"("hz":)");
        const int hz = std::stoi(line.substr(at + 5));
        if (hz != 0) notes.push_back(hz);
    }
    ASSERT_GT(notes.size(), 100u);
    for (std::size_t i = 0; i < notes.size(); ++i)
        ASSERT_EQ(notes[i], 20 + static_cast<int>((i + 1) % 996) % 100) << "note " << i;
}

TEST(WholeGame, TheFirstSixHelpPagesShowEveryLineInItsPlace) {
    ScratchDirectory dir;
    // ENTER held through the speed screen and the logo; the menu from 9.24 s; the cursor down
    // to HELP and SPACE: page 1 from 10.82 s. ENTER once a second from 12 s leaves a page and
    // the next shows 0.2 s later, so page k shows at 10.5 + k s.
    std::string keys =
        "0 down ENTER\n1 up ENTER\n9.5 tap DOWN\n9.8 tap DOWN\n10.1 tap DOWN\n"
        "10.4 tap DOWN\n10.7 tap SPACE\n";
    std::vector<double> shots;
    for (int page = 1; page <= 9; ++page)
        keys += std::to_string(11 + page) + " tap ENTER\n";
    for (int page = 1; page <= 6; ++page)
        shots.push_back(10.5 + page);
    const GameRun run(dir, keys, 21, shots);
    struct Line {
        int y;
        const char* text;
        int rows = 14;
    };
    const std::vector<Line> pages[] = {
        {{20, "STORY:"},
         {40, "Aliens are attacking to"},
         {60, "the Earth. The Earth has no"},
         {80, "defencive missiles. It has"},
         {100, "only one destroyership."},
         {120, "The Earth sends the ship"},
         {140, "to stop the aliens..."},
         {160, "And ofcourse, you are the pilot"},
         {180, "of that ship..."}},
        {{20, "THE GAME GOAL??"},
         {40, "Fight thru all 50"},
         {60, "alienwaves and be the hero"},
         {80, "of all the ages!"},
         {100, "IMPORTANT! In the beginning of each"},
         {120, "level, you'll have the maximum amount"},
         {140, "armor (the amount of armor"},
         {160, "is shown in the left side of screen)"}},
        {{20, "CONTROLS:"},
         {40, "Control the ship with keys"},
         {60, "<-- and -->"},
         {80, "Shoot a missile"},
         {100, "with SPACE key."},
         {120, "Press ESC any time to pause game."},
         {140, "Press F2 to save and F3 to load game."},
         {160, "Press F5 to set speed."}},
        // On pages 4 and 5 the picture at row 180 covers the bottom row of the line above it.
        {{10, "ENEMIES:"},
         {30, "GREEN MONSTER"},
         {50, "Giant monsters from the Sun."},
         {70, "The aliens have taught them"},
         {90, "how to use pulsecannons."},
         {130, "DESTROYERSHIP"},
         {147, "A Hi-tech alien machine with"},
         {167, "double pulsecannos.", 13}},
        {{10, "ROBOT"},
         {30, "They have artificial brains"},
         {50, "and that's why they are so good"},
         {70, "fighters. They are armed with"},
         {90, "Light Using Beam Guns (LUBG)."},
         {130, "ZORBLAX"},
         {147, "Another Hi-tech machine."},
         {167, "They have special Extra Speed LUBGs", 13}},
        {{10, "MAGMAMONSTER"},
         {30, "Huge monster from Venus."},
         {50, "They shoot lava balls like"},
         {70, "there's no tomorrow."},
         {110, "SPACEHEDGEHOG"},
         {130, "Intelligent monster with plasma"},
         {150, "shooting spikes. 'Nuff said"}},
    };
    for (std::size_t k = 0; k < std::size(pages); ++k) {
        const platform::Picture screen = run.shot(k);
        for (const Line& line : pages[k])
            EXPECT_EQ(text_mismatch(screen, 20, line.y, line.text, 2, 0, line.rows), "")
                << "page " << k + 1 << ": " << line.text;
    }
}

}  // namespace

// Two keys pressed at one moment reach the key table one after the other, the first listed
// first, as a keyboard sends them: the first one wins wherever the game's loop was, even where
// the game tests the other one first.
TEST(WholeGame, OfTwoKeysPressedAtOneMomentTheFirstWins) {
    const struct {
        const char* first;
        const char* second;
        bool saved;  // the save question: Y saves, N cancels
    } save_cases[] = {{"Y", "N", true}, {"N", "Y", false}};
    for (const auto& c : save_cases)
        for (const double at : {14.0, 14.2503, 14.5117, 15.0009}) {
            ScratchDirectory dir;
            const std::string both = std::to_string(at) + " down ";
            const GameRun run(dir,
                              "0.3 down ENTER\n1.5 up ENTER\n11.0 tap SPACE\n13.0 tap F2\n" + both +
                                  c.first + "\n" + both + c.second + "\n",
                              at + 0.5);
            ASSERT_GE(run.when("DO YOU WANT TO OVERWRITE"), 13.0) << "F2 asked nothing";
            EXPECT_EQ(std::filesystem::exists(dir.path() / "korvanex.sav"), c.saved)
                << both << c.first << ", " << both << c.second;
            EXPECT_EQ(run.when("GAME SAVED") >= 0, c.saved)
                << both << c.first << ", " << both << c.second;
        }

    // In the menu, from the sounds line: Up (E0 48) and Down (E0 50), four bytes.
    constexpr int sounds_row = 60, step = 20;
    const struct {
        const char* first;
        const char* second;
        int row;  // where the cursor went
    } menu_cases[] = {{"UP", "DOWN", sounds_row - step}, {"DOWN", "UP", sounds_row + step}};
    for (const auto& c : menu_cases)
        for (const double at : {13.0, 13.2503, 13.5117, 14.0009}) {
            ScratchDirectory dir;
            const std::string both = std::to_string(at) + " down ";
            // Stopped while the game waits after the cursor's first move.
            const GameRun run(dir,
                              "0.3 down ENTER\n1.5 up ENTER\n11.0 tap DOWN\n" + both + c.first +
                                  "\n" + both + c.second + "\n",
                              at + 0.05);
            EXPECT_EQ(game.x, c.row) << both << c.first << ", " << both << c.second;
        }
}
