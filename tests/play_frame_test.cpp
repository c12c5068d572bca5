/*
 * Runs single frames of play on a simulated machine and checks what each one leaves on the screen,
 * in the trace and in the game state. A test writes straight into the shared `game`, calls
 * play_frame inside a machine's run, then reads pixels, trace lines or fields. State carries over
 * from one frame to the next, so the loops set their inputs again for each case. The last two
 * tests also use play_frame's result, which is false once play is over.
 */
#include <gtest/gtest.h>

#include "input/keyboard.h"
#include "play/peligame.h"
#include "play_test.h"
#include "state/game_codes.h"

namespace {

using PlayFrame = PlayTest;

// Explosions and aliens are layered by index: explosion 6 covers alien 3, which covers explosion
// 2. The distinct colours 9, 7, 14 and 4 tell which layer ended up on top.
TEST_F(PlayFrame, MissilesLieOverTheShipAndAliensOverLowerExplosions) {
    game.sprite1.fill(7);  // an opaque grey ship
    game.sprite2.fill(4);  // an opaque red alien
    game.ammusx[5] = game.x + 15;
    game.ammusy[5] = 163;  // moves to 160, inside the ship
    place_alien(3, 100, 50);
    // Explosions 2 and 6, both with a square on the alien's pixel (110, 50).
    for (const int e : {2, 6})
        game.posahdus[static_cast<std::size_t>(e)] = {110, 49, 0};
    machine.run([] { play_frame(); });
    EXPECT_EQ(pixel(game.x + 15, 160), 9) << "the missile's body";
    EXPECT_EQ(pixel(game.x + 14, 160), 7) << "the ship";
    EXPECT_EQ(pixel(111, 51), 14) << "explosion 6 lies over alien 3";
    // Timer 10 marks an ended explosion, so number 6 no longer hides the alien. Number 2 starts
    // again from timer 0, because the first frame has already used it.
    game.posahdus[6].timer = 10;
    game.posahdus[2] = {110, 49, 0};
    machine.run([] { play_frame(); });
    EXPECT_EQ(pixel(111, 51), 4) << "alien 3 lies over explosion 2";
}

// Tones replace one another within a frame, so only the last one set before the delay is heard.
// Here that is the explosion's 14 Hz, which must come right before the closing 0 Hz.
TEST_F(PlayFrame, TheLastToneSetSoundsThroughTheDelay) {
    game.aani = 1;
    game.am_effect[1] = {3, 9, 150, 120};  // a spark sets a tone first
    game.posahdus[1] = {200, 100, 4};      // then the explosion of the same index
    machine.run([] { play_frame(); });
    const auto lines = machine.trace_lines();
    std::vector<std::string> tones;
    for (const auto& line : lines)
        if (line.find("\"tone\"") != std::string::npos) tones.push_back(line);
    // Has to be an ASSERT: with fewer than two tones, the unsigned size() - 2 below would wrap
    // round and index outside the vector.
    ASSERT_GE(tones.size(), 3u);
    EXPECT_NE(tones[tones.size() - 2].find(R"("hz":14)"), std::string::npos)
        << tones[tones.size() - 2];
    EXPECT_NE(tones.back().find(R"("t":0.04)"), std::string::npos) << "silenced after the delay";
    EXPECT_NE(tones.back().find(R"("hz":0)"), std::string::npos);
}

// A step is refused whole if it would pass 10 or 280, so 15 stays at 15 instead of stopping at 10.
// Right is applied before left: with both keys held, 280 cannot go right and then drops to 274,
// while 10 goes to 16 and back to 10.
TEST_F(PlayFrame, TheShipMovesSixColumnsWithinItsLimits) {
    struct Case {
        std::int32_t from;
        bool right, left;
        std::int32_t to;
    };
    const Case cases[] = {{100, true, false, 106}, {274, true, false, 280}, {280, true, false, 280},
                          {16, false, true, 10},   {15, false, true, 15},   {100, true, true, 100},
                          {280, true, true, 274},  {10, true, true, 10}};
    for (const Case& c : cases) {
        game.x = c.from;
        // Both keys are written for every case, so none stays held from the case before.
        game.keybuffer[77] = c.right;
        game.keybuffer[75] = c.left;
        machine.run([] { play_frame(); });
        EXPECT_EQ(game.x, c.to) << c.from << (c.right ? " right" : "") << (c.left ? " left" : "");
    }
}

TEST_F(PlayFrame, TheArmorBarShowsOneBoxMoreThanTheArmor) {
    for (const int armor : {0, 2, 5}) {
        // Colour 1 wipes the boxes of the previous armor value and marks the pixels that the frame
        // leaves unpainted.
        std::fill(frame.begin(), frame.end(), 1);
        game.enu = static_cast<std::int8_t>(armor);
        machine.run([] { play_frame(); });
        for (int box = 0; box < 7; ++box) {
            const bool shown = box <= armor;
            // Boxes are 10 rows apart and 8 high: box 0 covers rows 81 to 88 and row 89 is its
            // gap. The two corners checked are the top left and the bottom right.
            EXPECT_EQ(pixel(0, 81 + 10 * box), shown ? 10 : 1) << armor << ", box " << box;
            EXPECT_EQ(pixel(9, 88 + 10 * box), shown ? 10 : 1) << armor << ", box " << box;
            EXPECT_EQ(pixel(5, 89 + 10 * box), 1) << "the gap under box " << box;
        }
    }
}

// The frame first adds one to ammuslaskuri, and the bar then ends at 80 minus a tenth of it,
// rounded down: 8 becomes 9 and gives 80, 9 becomes 10 and gives 79, 700 becomes 701 and gives 10.
TEST_F(PlayFrame, TheFinalWavesCountdownBarShrinksEveryTenFrames) {
    game.alienwave = 99;
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 80},  {8, 80},   {9, 79},
                                                           {19, 78}, {699, 10}, {700, 10}};
    for (const auto& [before, right_end] : cases) {
        game.ammuslaskuri = before;
        game.keybuffer[57] = 1;  // SPACE launches nothing in the final wave
        machine.run([] { play_frame(); });
        EXPECT_EQ(pixel(right_end, 25), 12) << "counter " << before + 1;
        EXPECT_EQ(pixel(right_end + 1, 25), 0) << "counter " << before + 1;
        EXPECT_EQ(std::count(game.ammusx.begin(), game.ammusx.end(), codes::free_slot), 100);
    }
}

// Armor 0 is still alive; -1 ends the game. The frame itself then waits for a key, leaving
// gamestate 0 for ENTER and 'r' for either CONTROL key. A held SPACE does not end the wait.
TEST_F(PlayFrame, BelowArmorZeroTheGameIsOverUntilEnterOrControl) {
    struct Case {
        const char* keys;
        std::int8_t gamestate;
    };
    const Case cases[] = {{"1 down ENTER\n", 0},
                          {"1 down CTRL\n", 'r'},
                          // Pressed together: the first reaches the table first.
                          {"1 down CTRL\n1 down ENTER\n", 'r'},
                          {"1 down ENTER\n1 down CTRL\n", 0},
                          {"0.5 down SPACE\n1 down RCTRL\n", 'r'}};
    for (const Case& c : cases) {
        // Each case needs its own machine, since the key script is part of the setup it is built
        // from.
        platform::VirtualSetup setup = setup_with_keys(c.keys, 5);
        setup.machine.current_directory = dir.path();
        TestMachine t(setup);
        fresh_wave();
        game.enu = -1;
        t.run([] {
            // The scripted keys arrive while play_frame is waiting, so the handler must be in
            // place before it. The other tests fill keybuffer by hand instead.
            setkeyhandler();
            play_frame();
        });
        EXPECT_EQ(game.gamestate, c.gamestate) << c.keys;
        EXPECT_EQ(game.monta, 0);
        const auto lines = t.trace_lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(
            t.trace.str().find(
                R"("text":"\nGAME OVER\n\n- Press ENTER to exit\n- Press CONTROL to restart\n")"),
            std::string::npos);
        bool ended = false;
        t.run([&] { ended = !play_frame(); });
        EXPECT_TRUE(ended) << "the loop goes on after a game over";
    }
}

// An alien leaves the count in monta when its explosion ends, not when it is hit, so the wave
// lasts long enough to show the last explosion.
TEST_F(PlayFrame, TheWaveEndsWhenItsLastExplosionEnds) {
    game.monta = 1;  // every alien is destroyed; the last one was hit just now
    game.posahdus[7] = {150, 60, 0};
    std::vector<bool> went_on;
    machine.run([&] {
        for (int f = 0; f < 10; ++f)
            went_on.push_back(play_frame());
    });
    // Eight frames of the explosion, the last of them with monta at 0; then the loop's test.
    EXPECT_EQ(went_on,
              (std::vector<bool>{true, true, true, true, true, true, true, true, false, false}));
    EXPECT_EQ(game.monta, 0);
}

}  // namespace
