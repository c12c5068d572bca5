/*
 * Checks what the function keys and ESC do during play. A test presses keys either through a timed
 * script, with keyed and run_keyed, or by setting game.keybuffer itself before t.run. It then runs
 * in_play_keys alone or a whole play_frame, and compares the console texts, the trace, the virtual
 * clock, the files and the game's fields with what is expected. Fields are often given other
 * values first, so that a change can be told from a value that was already there.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "display/screens.h"
#include "input/scan_codes.h"
#include "play/in_play_keys.h"
#include "play/peligame.h"
#include "play_test.h"

namespace {

using InPlayKeys = PlayTest;
using Texts = std::vector<std::string>;

// The help reaches the console as two separate texts, so the expected lists name both halves in
// this order.
const std::string help_first =
    "KEY COMMANDS\n\n\nMOVEMENT:\n<- and -> = Move the ship\nSPACE = Shoot a missile\n\n\nOTHER:\n";
const std::string help_second =
    "F1 = This screen\nF2 = Save game\nF3 = Load game\nESC = Pause\nF5 = Set speed\n\n\n"
    "PRESS ENTER\n";
const std::string paused = "\nGAME PAUSED\n";
const std::string pause_choices = "\n\n- Press SPACE to continue\n- Press ENTER to exit\n";
const std::string save_question = "\nDO YOU WANT TO OVERWRITE (y/n)?\n";

double seconds_now(const TestMachine& t) {
    return static_cast<double>(t.machine.now()) / 1e9;
}

TEST_F(InPlayKeys, F1AndEscHeldTogetherShowTheHelpThenThePause) {
    // ENTER at 1 s closes the help and SPACE at 2 s closes the pause, so the times checked below
    // tell which screen was up.
    TestMachine& t = keyed("0 down F1\n0 down ESC\n1 tap ENTER\n2 down SPACE\n");
    game.gamestate = 1;
    run_keyed(in_play_keys);
    EXPECT_EQ(console_texts(t),
              (Texts{help_first, help_second, paused, "Current alienwave: 1 / 52", pause_choices}));
    // The help leaves the speaker alone; the pause silences it once its text is up.
    const auto& events = t.trace_events;
    const auto tone = std::find_if(events.begin(), events.end(), [](const auto& e) {
        return e.kind == platform::TraceEvent::Kind::tone;
    });
    const auto pause = std::find_if(events.begin(), events.end(), [](const auto& e) {
        return e.text.find("GAME PAUSED") != std::string::npos;
    });
    EXPECT_EQ(tones(t), std::vector<int>{0});
    EXPECT_LT(tone, pause) << "the pause silences the speaker before its text";
    // The tone is dereferenced next, so the test has to stop here if there was none.
    ASSERT_NE(tone, events.end());
    EXPECT_GT(tone->seconds(), 1.0) << "the help touched the speaker";
    EXPECT_EQ(game.gamestate, 1) << "SPACE goes on playing";
    EXPECT_EQ(game.monta, 10);
    EXPECT_NEAR(seconds_now(t), 2.0, 0.01) << "the pause waited for SPACE";
}

TEST_F(InPlayKeys, EveryKeyIsTestedInAFrameWhateverTheOnesBeforeDid) {
    // All keys are down from the start except ENTER, which at 1 s closes the help, leaves the
    // pause and later ends the speed screen. N answers the save question.
    TestMachine& t = keyed(
        "0 down F1\n0 down ESC\n0 down F2\n0 down F3\n0 down F5\n0 down N\n"
        "1 down ENTER\n");
    game.gamestate = 1;
    run_keyed(in_play_keys);
    EXPECT_EQ(console_texts(t), (Texts{help_first, help_second, paused, "Current alienwave: 1 / 52",
                                       pause_choices, save_question}));
    // The pause's exit sets gamestate to 0 and the load key is handled after it, so 'L' is what
    // remains.
    EXPECT_EQ(game.gamestate, 'L') << "the load key overrides the pause's exit";
    EXPECT_EQ(events(t, platform::TraceEvent::Kind::mode).size(), 3u)
        << "the speed screen and back to play";
    // The file's length is the speed, as the F5 test below also checks: 400 bytes for 400.
    EXPECT_EQ(read("speed.spa").size(), 400u);
}

TEST_F(InPlayKeys, ThePauseShowsTheWaveOfTheGameOnlyAndDecidesAfterItsDelay) {
    struct Case {
        std::int32_t alienwave;
        Texts texts;
    };
    // The number shown is alienwave less 47: 48 gives 1 and 99 gives 52. At 110 the line is left
    // out altogether.
    const Case cases[] = {{48, {paused, "Current alienwave: 1 / 52", pause_choices}},
                          {99, {paused, "Current alienwave: 52 / 52", pause_choices}},
                          {110, {paused, pause_choices}}};
    for (const Case& c : cases) {
        TestMachine& t = keyed("");
        game.alienwave = c.alienwave;
        game.keybuffer[scan::esc] = 1;
        game.keybuffer[scan::space] = 1;  // held from the start: only the delay passes
        t.run(in_play_keys);
        EXPECT_EQ(console_texts(t), c.texts) << c.alienwave;
        // Ten times the speed 400 is 4000 units of 100 microseconds, or 0.4 s.
        EXPECT_NEAR(seconds_now(t), 10 * 400 * 100e-6, 0.001) << "viive(nopee x 10)";
    }
}

TEST_F(InPlayKeys, EnterLeavesThePauseForTheMenuAndWinsOverSpace) {
    // Both passes expect the same result, which shows that SPACE held as well changes nothing.
    for (const bool space_too : {false, true}) {
        TestMachine& t = keyed("");
        game.gamestate = 1;
        game.enu = 4;
        game.keybuffer[scan::esc] = 1;
        game.keybuffer[scan::enter] = 1;
        game.keybuffer[scan::space] = space_too;
        t.run(in_play_keys);
        EXPECT_EQ(game.gamestate, 0) << space_too;
        EXPECT_EQ(game.monta, 0) << space_too;
        EXPECT_EQ(game.enu, -10) << space_too;
    }
}

TEST_F(InPlayKeys, EscStillHeldAfterSpaceBringsThePauseBackNextFrame) {
    // ESC is never released, so the second frame pauses again; SPACE is still down then and lets
    // that pause end too.
    TestMachine& t = keyed("0 down ESC\n1 down SPACE\n");
    run_keyed([] {
        play_frame();
        play_frame();
    });
    const Texts texts = console_texts(t);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), paused), 2);
}

TEST_F(InPlayKeys, TheSaveQuestionWaitsForYOrNAlone) {
    struct Case {
        const char* keys;
        std::int32_t alienwave;
        Bytes saved;  // the saved game afterwards; it was {60}
        Texts texts;
        double returns_at;
    };
    // ENTER and ESC must leave the question standing. N returns at once, at 2.0 s, while Y at 1 s
    // returns at 1.4 s, after the message's delay of 0.4 s. The saved game is a single byte
    // holding alienwave.
    const Case cases[] = {
        {"0 down F2\n0.5 tap ENTER\n1 tap ESC\n2 tap N\n", 48, {60}, {save_question}, 2.0},
        {"0 down F2\n0.5 tap ENTER\n1 tap Y\n", 48, {48}, {save_question, "\n\nGAME SAVED\n"}, 1.4},
        {"0 down F2\n1 tap Y\n", 110, {110}, {save_question, "\n\nGAME SAVED\n"}, 1.4},
    };
    for (const Case& c : cases) {
        // Written afresh for each case, so that one case's save cannot pass for the next one's.
        write("korvanex.sav", {60});
        TestMachine& t = keyed(c.keys);
        game.alienwave = c.alienwave;
        game.gamestate = 1;
        run_keyed(in_play_keys);
        EXPECT_EQ(read("korvanex.sav"), c.saved) << c.keys;
        EXPECT_EQ(console_texts(t), c.texts) << c.keys;
        EXPECT_NEAR(seconds_now(t), c.returns_at, 0.01) << c.keys;
        EXPECT_EQ(tones(t), std::vector<int>{0}) << "the question silences the speaker";
        EXPECT_EQ(game.gamestate, 1) << "play goes on";
        EXPECT_EQ(game.monta, 10);
    }
}

TEST_F(InPlayKeys, SavedIsSaidOnlyOnceTheFileIsWritten) {
    TestMachine& t = keyed("0 down F2\n1 tap Y\n");
    game.alienwave = 52;
    run_keyed(in_play_keys);
    const auto lines = t.trace_lines();
    const auto written = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find(R"("name":"korvanex.sav","op":"write")") != std::string::npos;
    });
    const auto said = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("GAME SAVED") != std::string::npos;
    });
    ASSERT_NE(written, lines.end());
    ASSERT_NE(said, lines.end());
    // Both iterators point into the same list of trace lines, so the smaller one is the earlier
    // event.
    EXPECT_LT(written, said);

    // A saved game that cannot be replaced: the message says so, the old one stays, play goes on
    // after the same delay.
    std::filesystem::remove(dir.path() / "korvanex.sav");
    // A directory under the saved game's name makes the writing fail whatever rights the user
    // running the test has.
    std::filesystem::create_directory(dir.path() / "korvanex.sav");
    TestMachine& failing = keyed("0 down F2\n1 tap Y\n");
    game.gamestate = 1;
    run_keyed(in_play_keys);
    const Texts texts = console_texts(failing);
    // The second text is read next, so its presence must be certain.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "\n\nGAME NOT SAVED:\nkorvanex.sav could not be written\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "korvanex.sav"));
    EXPECT_NEAR(seconds_now(failing), 1.4, 0.01);
    EXPECT_EQ(game.gamestate, 1);
}

TEST_F(InPlayKeys, TheLoadKeyEndsTheWaveForTheSavedOneWithoutAScreen) {
    TestMachine& t = keyed("");
    game.gamestate = 1;
    game.enu = 3;
    game.keybuffer[scan::f3] = 1;
    bool went_on = false;
    // The first frame handles the key and still returns true; only the second call sees the
    // changed gamestate and returns false.
    t.run([&] { went_on = play_frame(); });
    EXPECT_TRUE(went_on) << "the frame runs to its end";
    EXPECT_EQ(game.gamestate, 'L');
    EXPECT_EQ(game.enu, -10);
    EXPECT_EQ(game.monta, 0);
    EXPECT_TRUE(console_texts(t).empty());
    t.run([&] { went_on = play_frame(); });
    EXPECT_FALSE(went_on) << "the loop ends at its next test";
}

TEST_F(InPlayKeys, F5SetsTheSpeedOnTheMenuScreenAndRedrawsTheBorderAndField) {
    // RIGHT held on the speed screen for about half a second, then ENTER.
    TestMachine& t = keyed("0 down F5\n0 down RIGHT\n0.5 up RIGHT\n0.5 up F5\n0.6 tap ENTER\n");
    // Filled with 7, a colour expected nowhere below, so every pixel checked must have been drawn
    // again.
    std::fill(frame.begin(), frame.end(), 7);
    game.aani = 1;
    run_keyed([] {
        enter_play_screen();
        in_play_keys();
    });
    const Bytes dashes = read("speed.spa");
    EXPECT_GT(game.nopee, 400);
    EXPECT_EQ(static_cast<std::size_t>(game.nopee), dashes.size());
    std::vector<std::string> modes;
    for (const platform::TraceEvent& event : events(t, platform::TraceEvent::Kind::mode))
        modes.push_back(event.text);
    // The first text and play come from enter_play_screen; menu, text and play come from F5.
    EXPECT_EQ(modes, (std::vector<std::string>{"text", "play", "menu", "text", "play"}));
    EXPECT_EQ(tones(t).front(), 0) << "silenced before the speed screen";
    // The points sit close to the edges: column 9 is border and 10 is field, column 310 is field
    // and 311 is border.
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 199}, {9, 100}, {311, 50}, {100, 195}})
        EXPECT_EQ(pixel(x, y), 1) << "border at " << x << ", " << y;
    for (const auto& [x, y] : {std::pair{10, 10}, {310, 190}, {150, 100}})
        EXPECT_EQ(pixel(x, y), 0) << "field at " << x << ", " << y;

    // The next frame lasts the new speed.
    const std::int64_t before = t.machine.now();
    // Cleared so that no key left down adds a screen or a wait to the frame being timed.
    game.keybuffer.fill(0);
    t.run([] { play_frame(); });
    // The speed counts units of 100,000 ns, so 400 would give 40 ms; the tolerance is one unit.
    EXPECT_NEAR(static_cast<double>(t.machine.now() - before), game.nopee * 100e3, 1e5);
}

}  // namespace
