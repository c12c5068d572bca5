/*
 * Plays waves of the game up to their last frame and checks what each way of ending leaves behind:
 * the state the outer loop reads, the pages, the tones and the time taken. Each test puts the
 * global game state just before an ending, then runs play_frame() or wave_end_tests() on a virtual
 * machine with scripted keys and a virtual clock. play_frame() returns false once the wave is
 * over, while wave_end_tests() returns true when it has ended the wave itself. Results are read
 * from the trace, the screenshots and the game state.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "display/screens.h"
#include "input/scan_codes.h"
#include "play/peligame.h"
#include "play/wave_endings.h"
#include "play_test.h"
#include "screen_checks.h"

namespace {

using WaveEndings = PlayTest;
using Texts = std::vector<std::string>;
using platform::ScreenMode;

const std::string aliens_ahead = "\nAliens ahead...\n";

// A text must match in full, line breaks included; a part of a longer console text does not count.
bool printed(const TestMachine& t, const std::string& text) {
    const Texts texts = console_texts(t);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// An explosion that has just begun: it ends with the wave's last alien eight frames later.
void last_alien_hit() {
    // One alien is left to count down, and the third number is the explosion's timer. Tests that
    // need the explosion to end in the very next frame start it at 7 instead.
    game.monta = 1;
    game.posahdus[4] = {150, 60, 0};
}

// The outer loop tells the endings apart by gamestate: 1 after a cleared wave, 'r' for CONTROL
// after a game over, 'L' for the load key, and 0 for the rest of the cases.
TEST_F(WaveEndings, EachEndingLeavesItsStateForTheOuterLoop) {
    struct Case {
        const char* ending;
        const char* keys;
        std::function<void()> arrange;
        int gamestate, enu, monta;
        ScreenMode mode;
        bool aliens_ahead;
    };
    // A key script line holds a time in seconds, an action and a key. Leaving the pause with ENTER
    // and loading both set enu to -10 and monta to 0, and neither prints the text about the next
    // aliens, even in the frame where the last explosion ends. The victory leaves monta at the 10
    // of a fresh wave. When a game over falls in the victory's frame, the closing pages still
    // appear and CONTROL no longer gives 'r'.
    const Case cases[] = {
        {"wave cleared", "", last_alien_hit, 1, 3, 0, ScreenMode::play, true},
        {"game over, ENTER", "1 down ENTER\n", [] { game.enu = -1; }, 0, -1, 0, ScreenMode::play,
         false},
        {"game over, CONTROL", "1 down CTRL\n", [] { game.enu = -1; }, 'r', -1, 0, ScreenMode::play,
         false},
        {"pause, then ENTER", "0 down ESC\n1 down ENTER\n", [] {}, 0, -10, 0, ScreenMode::play,
         false},
        {"load key", "0 down F3\n", [] {}, 'L', -10, 0, ScreenMode::play, false},
        {"load key held while leaving the pause", "0 down ESC\n0 down F3\n1 down ENTER\n", [] {},
         'L', -10, 0, ScreenMode::play, false},
        {"pause left in the frame the last explosion ends", "0 down ESC\n1 down ENTER\n",
         [] {
             game.monta = 1;
             game.posahdus[4] = {150, 60, 7};
         },
         0, -10, 0, ScreenMode::play, false},
        {"final-wave victory", "0 down ENTER\n",
         [] {
             game.alienwave = 99;
             game.ammuslaskuri = 700;
         },
         0, 3, 10, ScreenMode::menu, false},
        {"game over, CONTROL, in the victory's frame", "0 down CTRL\n10 down ENTER\n",
         [] {
             game.alienwave = 99;
             game.ammuslaskuri = 700;
             game.enu = -1;
         },
         0, -1, 0, ScreenMode::menu, false},
        {"practice completed", "0 down ENTER\n",
         [] {
             game.alienwave = 114;
             game.enu = 5;
             last_alien_hit();
         },
         0, 5, 0, ScreenMode::menu, false},
    };
    for (const Case& c : cases) {
        // Written anew for each case, because a victory rewrites this file.
        write("korvanex.snd", {6, 4, 1, 1});
        TestMachine& t = keyed(c.keys);
        game.gamestate = 1;  // as the set-up leaves it
        game.enu = 3;
        c.arrange();
        const std::optional<int> ended = run_keyed([] {
            enter_play_screen();
            // All the work is in the condition: the loop runs frames until one reports the end of
            // the wave.
            while (play_frame()) {
            }
        });
        EXPECT_EQ(ended, 0) << c.ending << ": the wave never ended";
        EXPECT_EQ(game.gamestate, c.gamestate) << c.ending;
        EXPECT_EQ(game.enu, c.enu) << c.ending;
        EXPECT_EQ(game.monta, c.monta) << c.ending;
        EXPECT_EQ(t.machine.screen.mode(), c.mode) << c.ending;
        EXPECT_EQ(game.x, 100) << c.ending << ": x stays the ship's column";
        EXPECT_EQ(printed(t, aliens_ahead), c.aliens_ahead) << c.ending;
    }
}

// A line of a closing page: the text, and nothing drawn in the cell after it.
std::string line_mismatch(const platform::IndexedImage& shot, int y, const std::string& text,
                          int foreground, int background, int page) {
    // A character is 8 pixels wide and a line starts at column 20, so the 21 characters of "GAME
    // OVER, YOU WON!!!" end at 188 and the cell from 188 to 195 must show the page's colour. That
    // catches leftovers of a longer text. The page colour is separate from the background because
    // a line may have its own, as the prompt of the practice page does. An empty result means a
    // match.
    const platform::Picture screen = picture_of(shot);
    const int end = 20 + 8 * static_cast<int>(text.size());
    const std::string mismatch = text_mismatch(screen, 20, y, text, foreground, background);
    return mismatch.empty() ? box_mismatch(screen, end, y, end + 7, y + 13, page) : mismatch;
}

TEST_F(WaveEndings, TheFinalVictoryShowsItsPagesSweepsTheToneAndEarnsTheBonus) {
    platform::VirtualSetup setup = setup_with_keys("10 tap ENTER\n20 tap ENTER\n", 60);
    setup.machine.current_directory = dir.path();
    // The first picture falls in the launch text, before the sweep starts; the other two are taken
    // one second before the ENTER that leaves the page, when it is complete.
    setup.screenshots = {{seconds(1), {}}, {seconds(9), {}}, {seconds(19), {}}};
    TestMachine t(setup);
    fresh_wave();
    game.alienwave = 99;
    game.ammuslaskuri = 700;
    game.aani = 1;
    game.hardnes = 2;
    game.mika_musa = 3;
    game.enu = 2;
    // Starts as true, so that only the return value of play_frame() can make it false.
    bool went_on = true;
    t.run([&] {
        setkeyhandler();
        went_on = play_frame();
    });
    EXPECT_FALSE(went_on);
    EXPECT_EQ(game.gamestate, 0);
    // The bonus lives in the running game and in the file; both must change, or it would be gone
    // in one of the two.
    EXPECT_EQ(game.pelilapaisty, 24);
    EXPECT_EQ(read("korvanex.snd"), (Bytes{6, 3, 3, 25}));

    // The tune's note (an empty table: silence) and the frame's silence, then the sweep 0..19,
    // two frames a step, and silence.
    const auto played = events(t, platform::TraceEvent::Kind::tone);
    ASSERT_EQ(played.size(), 23u);
    // The launch text stands for 1.6 s after the frame. Step f then begins at 1.64 + 0.08 f
    // seconds, so step 19 comes at 3.16 s.
    const double frame_end = 0.04, sweep_start = frame_end + 1.6;
    for (int f = 0; f < 20; ++f) {
        const platform::TraceEvent& tone = played[static_cast<std::size_t>(f + 2)];
        // Step 0 has the pitch 0, which is silence, but still counts as a step with its full
        // length.
        EXPECT_EQ(tone.hz, f) << "step " << f;
        EXPECT_NEAR(tone.seconds(), sweep_start + 0.08 * f, 0.001) << "step " << f;
    }
    EXPECT_EQ(played.back().hz, 0);

    const auto& shots = t.machine.screenshots();
    ASSERT_EQ(shots.size(), 3u);
    const platform::IndexedImage& launched = shots[0].second;
    EXPECT_EQ(line_mismatch(launched, 40, "DEFENCIVE MISSILE LAUNCHED...", 2, 0, 0), "");
    // A point away from the text is still black: the launch line is written on a black screen, not
    // on a coloured page.
    EXPECT_EQ(launched.at(200, 100), 0);

    const platform::IndexedImage& won = shots[1].second;
    const char* won_page[] = {"GAME OVER, YOU WON!!!",          "Well... Good luck, wasn't it?",
                              "Play it once more and feel the", "force of your missiles and",
                              "toast all those pissed aliens",  "with them!"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(line_mismatch(won, 40 + 20 * i, won_page[i], 0, 14, 14), "") << won_page[i];
    EXPECT_EQ(line_mismatch(won, 180, "PRESS ENTER...", 0, 14, 14), "");
    EXPECT_EQ(won.at(5, 5), 14);

    const platform::IndexedImage& bonus = shots[2].second;
    const char* bonus_page[] = {"BONUS UNLOCKED! Now you may shoot",
                                "aliens with TURBO-SPEED MISSILES",
                                "by pressing Z key!!",
                                "The weapon can be used only",
                                "if you're playing PRACTISE levels or",
                                "normal levels with NOVICE pilot."};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(line_mismatch(bonus, 40 + 20 * i, bonus_page[i], 14, 1, 1), "") << bonus_page[i];
    EXPECT_EQ(line_mismatch(bonus, 180, "PRESS ENTER...", 0, 1, 1), "");
    EXPECT_EQ(bonus.at(5, 5), 1);
    // The clock stops at the second ENTER, so the first one closed a single page and did not carry
    // over to the next.
    EXPECT_NEAR(static_cast<double>(t.machine.now()) / 1e9, 20, 0.01) << "ended by ENTER";
}

TEST_F(WaveEndings, PracticeCompletedShowsItsPageWithNoAliensAheadPause) {
    platform::VirtualSetup setup = setup_with_keys("10 tap ENTER\n", 60);
    setup.machine.current_directory = dir.path();
    setup.screenshots = {{seconds(9), {}}};
    TestMachine t(setup);
    fresh_wave();
    game.alienwave = 114;
    // No alien and no explosion is left, so the call below finds the wave finished at once,
    // without a frame being played.
    game.monta = 0;
    game.enu = 0;
    bool ended = false;
    t.run([&] {
        setkeyhandler();
        ended = wave_end_tests();
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(game.gamestate, 0);
    // The message is built only on failure, when there is a first text to show; front() on the
    // empty list would be undefined.
    EXPECT_TRUE(console_texts(t).empty()) << console_texts(t).front();
    EXPECT_EQ(tones(t), std::vector<int>{0});
    ASSERT_EQ(t.machine.screenshots().size(), 1u);
    const platform::IndexedImage& page = t.machine.screenshots()[0].second;
    const char* lines[] = {"PRACTISE COMPLETED", "Now you are ready to kick", "some alien butt...",
                           "(higher difficulties)"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(line_mismatch(page, 40 + 20 * i, lines[i], 0, 2, 2), "") << lines[i];
    // The prompt keeps the yellow background of 14 on the green page, 2.
    EXPECT_EQ(line_mismatch(page, 180, "PRESS ENTER...", 0, 14, 2), "");
    EXPECT_EQ(page.at(5, 5), 2);
}

// With the key down from the start no page waits for the player, so the time that remains is the
// sum of the fixed delays.
TEST_F(WaveEndings, EnterHeldThroughAClosingSequenceRunsItOnItsDelaysAlone) {
    struct Case {
        const char* sequence;
        std::int32_t alienwave, aani;
        std::vector<int> tones;
        double lasts;  // after the frame's 0.04 s
    };
    // 22 entries: one silence, the pitches 0 to 19, and the closing silence.
    std::vector<int> sweep{0};  // the frame's silence, then the sweep
    for (int f = 0; f < 20; ++f)
        sweep.push_back(f);
    sweep.push_back(0);
    // With effects on the victory takes 1.6 s of launch text, 20 steps of 0.08 s, and 0.8 s for
    // each of two pages, 4.8 s in all. With effects off the sweep falls away together with its 1.6
    // s, and no tone event is made, not even a silence.
    const Case cases[] = {
        {"victory, effects on", 99, 1, sweep, 1.6 + 1.6 + 0.8 + 0.8},
        {"victory, effects off", 99, 0, {}, 1.6 + 0.8 + 0.8},
        // The last explosion's tone and the frame's silence, then the sequence's silence.
        {"practice completed", 114, 1, {17, 0, 0}, 0.8},
    };
    for (const Case& c : cases) {
        TestMachine& t = keyed("0 down ENTER\n");
        game.alienwave = c.alienwave;
        game.aani = c.aani;
        // The final wave counts its frames here; elsewhere this names the latest missile.
        game.ammuslaskuri = c.alienwave == 99 ? 700 : 0;
        if (c.alienwave == 114) {
            game.monta = 1;
            // At 7 the explosion ends within the one frame played here, which takes the last alien
            // with it and completes the practice.
            game.posahdus[0] = {150, 60, 7};  // its last frame
        }
        const std::optional<int> status = run_keyed([] { play_frame(); });
        EXPECT_EQ(status, 0) << c.sequence;
        EXPECT_EQ(tones(t), c.tones) << c.sequence;
        EXPECT_NEAR(static_cast<double>(t.machine.now()) / 1e9, 0.04 + c.lasts, 0.01) << c.sequence;
        EXPECT_EQ(game.gamestate, 0) << c.sequence;
    }
}

TEST_F(WaveEndings, AFailedBonusWriteIsSaidOnceAndTheVictoryGoesOn) {
    // A directory with the file's name makes the write fail.
    std::filesystem::create_directory(dir.path() / "korvanex.snd");
    TestMachine& t = keyed("0 down ENTER\n");
    game.alienwave = 99;
    // wave_end_tests() is called directly with 701, whereas the tests that go through play_frame()
    // start from 700.
    game.ammuslaskuri = 701;
    testing::internal::CaptureStderr();
    const std::optional<int> status = run_keyed([] { wave_end_tests(); });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    // One line break means one message, however many bytes could not be written.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("korvanex.snd"), std::string::npos) << errors;
    EXPECT_EQ(game.pelilapaisty, 24) << "the bonus holds for the run";
    EXPECT_EQ(game.gamestate, 0);
    EXPECT_EQ(t.machine.screen.mode(), ScreenMode::menu);
}

TEST_F(WaveEndings, AClearedWaveBeepsThirtyFramesOrWaitsAsLongInSilence) {
    // A silence first, then 30 pairs of a beep and its end: 61 entries.
    std::vector<int> beeps{0};
    for (int i = 0; i < 30; ++i) {
        beeps.push_back(1000);
        beeps.push_back(0);
    }
    for (const std::int32_t aani : {1, 0}) {
        TestMachine& t = keyed("");
        game.alienwave = 60;
        game.aani = aani;
        game.monta = 0;
        game.enu = 0;
        // Starts as true, so that the false expected below must come from the call.
        bool ended = true;
        t.run([&] { ended = wave_end_tests(); });
        EXPECT_FALSE(ended) << "the loop's own test ends the wave";
        EXPECT_EQ(console_texts(t), Texts{aliens_ahead});
        EXPECT_EQ(tones(t), aani ? beeps : std::vector<int>{0}) << aani;
        // Both settings take 30 frames of 0.04 s, 1.2 s together; switching the effects off must
        // not shorten the pause.
        EXPECT_NEAR(static_cast<double>(t.machine.now()) / 1e9, 30 * 0.04, 0.001) << aani;
        if (aani) {
            const auto played = events(t, platform::TraceEvent::Kind::tone);
            // Beeps stand at the odd indices, so 1 is the first and 59 the thirtieth, with 29
            // frames between them.
            EXPECT_NEAR(played[59].seconds() - played[1].seconds(), 29 * 0.04, 0.001);
        }
    }
}

// In the order of their waves, 105 to 108. The comparison is exact, so spelling and line breaks
// belong to the expected text.
const Texts hints = {
    "Is this too fast... or too slow, eh?\nIf is, you may set speed by pressing F5\n"
    "Press ENTER to continue\n",
    "Oh! I'm so damn good!\nMaybe... But still remember saving!\nJust press F2 to save game.\n"
    "Press ENTER to continue\n",
    "Oh yeah! This is my favourite level!\nYes! And if you have saved in this\n"
    "level you may load THIS level\nanytime you want if you just press F3\n"
    "Press ENTER to continue\n",
    "If you just can't remember keys\nremeber even this one: F1,\nthe helpscreen\n"
    "Press ENTER to continue\n",
};

TEST_F(WaveEndings, AHintShowsInItsWaveWhenItsAlienIsHit) {
    struct Case {
        std::int32_t alienwave;
        std::vector<std::size_t> just_hit;
        Texts shown;
    };
    // The first four cases hit aliens 3 and 9 together, so each wave finds its own among them. The
    // later ones show that other waves have no hint and that the wrong alien brings none: 105 does
    // not answer to 9, nor 107 to 3.
    const Case cases[] = {
        {105, {3, 9}, {hints[0]}},
        {106, {3, 9}, {hints[1]}},
        {107, {3, 9}, {hints[2]}},
        {108, {3, 9}, {hints[3]}},
        {109, {3, 9}, {}},
        {48, {3, 9}, {}},
        {105, {9}, {}},
        {107, {3}, {}},
        {106, {2, 4}, {}},
    };
    for (const Case& c : cases) {
        TestMachine& t = keyed("");
        game.alienwave = c.alienwave;
        // A timer of 1 marks an alien as just hit.
        for (const std::size_t e : c.just_hit)
            game.posahdus[e].timer = 1;
        // ENTER already counts as pressed, so a hint does not hold up the test.
        game.keybuffer[scan::enter] = 1;
        t.run([] { wave_end_tests(); });
        EXPECT_EQ(console_texts(t), c.shown) << c.alienwave;
        // Each hint shown silences the speaker once; without a hint no tone event is made.
        EXPECT_EQ(tones(t), std::vector<int>(c.shown.size(), 0)) << c.alienwave;
    }
}

TEST_F(WaveEndings, AHintWaitsForEnterAndShowsOnceAWave) {
    TestMachine& t = keyed("2 tap ENTER\n");
    game.alienwave = 105;
    game.enu = 5;
    game.monta = 1;
    // The first frame moves the timer from 0 to 1, the value that brings up the hint. The
    // explosion then runs on for several frames, and the hint must not come back in them.
    game.posahdus[3] = {150, 60, 0};  // alien 3 hit in the frame before
    std::vector<double> frame_ends;
    run_keyed([&] {
        while (play_frame())
            frame_ends.push_back(static_cast<double>(platform::machine().now()) / 1e9);
    });
    EXPECT_EQ(console_texts(t), (Texts{hints[0], aliens_ahead}));
    // Eight calls return true; the ninth finds the wave over and ends the loop.
    ASSERT_EQ(frame_ends.size(), 8u);
    // Without the wait this frame would have ended at 0.04 s.
    EXPECT_NEAR(frame_ends[0], 2.0, 0.01) << "the first frame waited for ENTER";
}

}  // namespace
