/*
 * Checks how lue_muza fills the table game.musa from a tune file and how musiikit steps through
 * it. Both work on the global game state: mika_musa picks the tune, and laske_musa is the
 * position, which musiikit moves on before it sends that entry to the speaker. Most tests set this
 * state directly, run a routine on a test machine and read the result from the state or from the
 * traced tones. The last two follow the position through play_frame and wave_setup.
 */
#include <gtest/gtest.h>

#include "play/peligame.h"
#include "play/wave_setup.h"
#include "play_test.h"
#include "sound/music.h"

namespace {

using Music = PlayTest;

// A tune file whose entries are the given values.
Bytes tune(std::initializer_list<int> entries) {
    // The file holds each entry plus 47, so 20 is written as the byte 67 and lue_muza must take 47
    // off again to give 20.
    Bytes bytes;
    for (const int entry : entries)
        bytes.push_back(static_cast<std::uint8_t>(entry + 47));
    return bytes;
}

TEST_F(Music, ATunePlaysEntriesOneTo995ThenZero) {
    for (std::size_t i = 0; i < game.musa.size(); ++i)
        game.musa[i] = static_cast<std::int8_t>(i % 100 + 20);
    game.mika_musa = 2;
    // The position moves before the note plays: from 993 the first step plays entry 994, which is
    // 94 + 20 = 114, and after entry 995 comes entry 0 with 20.
    game.laske_musa = 993;
    std::vector<std::int32_t> positions;
    machine.run([&] {
        for (int step = 0; step < 4; ++step) {
            musiikit();
            positions.push_back(game.laske_musa);
        }
    });
    EXPECT_EQ(positions, (std::vector<std::int32_t>{994, 995, 0, 1}));
    EXPECT_EQ(tones(machine), (std::vector<int>{94 + 20, 95 + 20, 20, 21}));
}

TEST_F(Music, NoMusicStepsNothingAndAChoiceThatIsNoTunePlaysTheTable) {
    for (const int choice : {1, 0, 7}) {
        TestMachine t;
        game.mika_musa = static_cast<std::int8_t>(choice);
        game.musa[501] = 77;
        game.laske_musa = 500;
        t.run(musiikit);
        const bool plays = choice != 1;
        EXPECT_EQ(game.laske_musa, plays ? 501 : 500) << choice;
        EXPECT_EQ(tones(t), plays ? std::vector<int>{77} : std::vector<int>{}) << choice;
    }
}

TEST_F(Music, TheEntrysSignedValueGoesToTheSpeakerAsItIs) {
    const std::int8_t notes[] = {-19, 18, 0, 127, -128};
    for (std::size_t i = 0; i < std::size(notes); ++i)
        game.musa[i + 1] = notes[i];
    game.mika_musa = 5;
    machine.run([] {
        for (int step = 0; step < 5; ++step)
            musiikit();
    });
    EXPECT_EQ(tones(machine), (std::vector<int>{-19, 18, 0, 127, -128}));
    const auto played = events(machine, platform::TraceEvent::Kind::tone);
    EXPECT_NEAR(played[0].frequency, 435, 1) << "the tone rule decides what -19 sounds";
    EXPECT_NEAR(played[1].frequency, 1604, 1);
}

TEST_F(Music, EachChoiceLoadsItsFileAndAShortTuneLeavesTheOldTail) {
    const std::pair<std::int8_t, const char*> files[] = {
        {2, "muspop.dat"}, {3, "musarabi.dat"}, {4, "muscurse.dat"}, {5, "musgrazy.dat"}};
    for (const auto& [choice, name] : files)
        write(name, tune({choice * 10, choice * 10 + 1}));
    TestMachine t(setup());
    game.musa.fill(99);
    for (const auto& [choice, name] : files) {
        game.mika_musa = static_cast<std::int8_t>(choice);
        t.run(lue_muza);
        EXPECT_EQ(game.musa[0], choice * 10) << name;
        EXPECT_EQ(game.musa[1], choice * 10 + 1) << name;
        EXPECT_EQ(game.musa[2], 99) << name << ": the entries past the file are kept";
        EXPECT_EQ(game.musa[999], 99) << name;
    }
    // The tune of choice 5 was loaded last, so its first entry, 5 * 10 = 50, must still stand
    // after each of these choices.
    for (const int no_tune : {1, 0, 6}) {
        game.mika_musa = static_cast<std::int8_t>(no_tune);
        t.run(lue_muza);
        EXPECT_EQ(game.musa[0], 50) << no_tune << " loads nothing";
    }
}

TEST_F(Music, TheTunePlaysWithEffectsOffAndEachNoteStopsAfterItsFrame) {
    game.aani = 0;
    game.mika_musa = 3;
    // Each frame leaves two tones, the entry and then 0 for silence. The position starts at 0, so
    // the first frame plays entry 1 and gives 100, 0, and the second plays the rest and gives 0,
    // 0.
    game.musa[1] = 100;
    game.musa[2] = 0;  // a rest
    machine.run([] {
        play_frame();
        play_frame();
    });
    const auto played = events(machine, platform::TraceEvent::Kind::tone);
    ASSERT_EQ(tones(machine), (std::vector<int>{100, 0, 0, 0}));
    EXPECT_NEAR(played[1].seconds() - played[0].seconds(), 0.04, 1e-4)
        << "the note sounds through the frame's delay";
    EXPECT_EQ(game.laske_musa, 2);
}

TEST_F(Music, ANewWaveGoesOnWhereTheTuneWas) {
    game.laske_musa = 700;
    for (const std::int32_t wave : {48, 99, 105}) {
        game.alienwave = wave;
        machine.run([] { wave_setup(); });
        EXPECT_EQ(game.laske_musa, 700) << wave;
    }
}

}  // namespace
