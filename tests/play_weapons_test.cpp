/*
 * Checks the firing of both sides: where a missile or an alien's shot counts as a hit, how often
 * missiles leave, how many slots the two rings use, and what a hit does to the ship's picture or
 * starts as an explosion; the falling stars are checked too. The tests write straight into the
 * global game state, run single steps of play on the fixture's machine, then read that state, the
 * frame or the trace. The loops over cases set the fields they depend on again, since a hit
 * changes them.
 */
#include <gtest/gtest.h>

#include "input/delay.h"
#include "play/aliens.h"
#include "play/explosions.h"
#include "play/missiles.h"
#include "play/starfield.h"
#include "play_test.h"
#include "state/game_codes.h"

namespace {

using Weapons = PlayTest;

TEST_F(Weapons, AMissileHitsOnlyInsideTheAliensBox) {
    // The alien's box starts at (100, 50); the missile's column and tip row after its move.
    struct Case {
        std::int32_t column, tip;
        bool hit;
    };
    // The box's edges are outside it: with the alien at (100, 50), columns 101 to 119 and tip rows
    // 51 to 69 hit. Each edge is tried from both sides.
    const Case cases[] = {{100, 60, false}, {101, 60, true}, {119, 60, true}, {120, 60, false},
                          {110, 50, false}, {110, 51, true}, {110, 69, true}, {110, 70, false}};
    for (const Case& c : cases) {
        place_alien(4, 100, 50);
        game.posahdus[4].timer = 10;
        game.ammusx[0] = c.column;
        // The step moves the missile up 3 rows before it looks for a hit, so a start at 63 is
        // judged at 60.
        game.ammusy[0] = c.tip + 3;
        machine.run([] { missile_step(0); });
        EXPECT_EQ(game.alientype[4] == codes::destroyed, c.hit) << c.column << ", " << c.tip;
        EXPECT_EQ(game.ammusx[0] == codes::free_slot, c.hit);
        if (c.hit) {
            // A timer of 0 is an explosion just begun, centred 10 pixels in from the alien's
            // corner.
            EXPECT_EQ(game.posahdus[4].timer, 0);
            EXPECT_EQ(game.posahdus[4].x, 110);
            EXPECT_EQ(game.posahdus[4].y, 60);
        }
    }
}

TEST_F(Weapons, OneMissileDestroysOnlyTheLowestIndexedAlienItTouches) {
    place_alien(2, 100, 50);
    // The two boxes overlap and the tip comes to (110, 60), inside both, so only the index decides
    // which alien goes.
    place_alien(6, 105, 55);
    game.ammusx[0] = 110;
    game.ammusy[0] = 63;
    machine.run([] { missile_step(0); });
    EXPECT_EQ(game.alientype[2], codes::destroyed);
    EXPECT_EQ(game.alientype[6], 2);
    // A destroyed alien is passed through.
    game.ammusx[1] = 110;
    game.ammusy[1] = 63;
    machine.run([] { missile_step(1); });
    EXPECT_EQ(game.alientype[6], codes::destroyed);
}

// Frames of holding keys: the missile steps, the frame's delay, then the launch; the frames at
// which missiles left.
std::vector<int> launches(int frames) {
    std::vector<int> at;
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < 100; ++i)
            missile_step(i);
        viive(1);
        const std::int32_t before = game.ammuslaskuri;
        launch_step();
        // A launch shows as a move of the ring's counter, so a change across the call is enough to
        // detect it.
        if (game.ammuslaskuri != before) at.push_back(f);
    }
    return at;
}

TEST_F(Weapons, LaunchRatesBySpaceAndZ) {
    struct Case {
        int key;
        std::int8_t hardnes, bonus;
        std::int32_t wave;
        int every;
    };
    const Case cases[] = {
        {57, 0, 0, 48, 17},   // SPACE
        {44, 3, 24, 48, 9},   // Z with the bonus on Novice pilot
        {44, 0, 24, 105, 9},  // ... and in the practice course
        {44, 3, 0, 48, 17},   // Z without the bonus is SPACE
        {44, 2, 24, 48, 47},  // Z elsewhere waits until the missile is gone
    };
    for (const Case& c : cases) {
        game.ammusx.fill(codes::free_slot);
        game.ammuslaskuri = 0;
        game.keybuffer.fill(0);
        game.keybuffer[static_cast<std::size_t>(c.key)] = 1;
        game.hardnes = c.hardnes;
        game.pelilapaisty = c.bonus;
        game.alienwave = c.wave;
        std::vector<int> at;
        machine.run([&] { at = launches(200); });
        ASSERT_GE(at.size(), 3u);
        EXPECT_EQ(at[0], 0) << "the first launch finds slot 0 free";
        // Measured from the second launch to the third, since the first comes at once in an empty
        // ring. Even 47 frames apart, three launches fit well within the 200 frames.
        EXPECT_EQ(at[2] - at[1], c.every) << "key " << c.key << ", hardnes " << int(c.hardnes);
    }
}

TEST_F(Weapons, TheMissileRingHas96SlotsAndTheShotRing95) {
    game.keybuffer[57] = 1;
    std::vector<int> at;
    // At 17 frames a launch, the first on frame 0, the 97th falls on frame 17 * 96 = 1632, the
    // last one run.
    machine.run([&] { at = launches(17 * 96 + 1); });
    ASSERT_EQ(at.size(), 97u);
    EXPECT_EQ(game.ammuslaskuri, 1) << "the 96th missile went to slot 0, the 97th to 1";

    place_alien(0, 100, 30, 7);
    std::vector<std::int32_t> ring;
    machine.run([&] {
        while (ring.size() < 200) {
            // A shot takes the slot the counter names before it moves on, so the earlier value is
            // the slot used.
            const std::int32_t before = game.ammuslaskuri_al;
            alien_step(0);
            if (game.ammuslaskuri_al != before) ring.push_back(before);
        }
    });
    EXPECT_EQ(ring[94], 94);
    EXPECT_EQ(ring[95], 0) << "the 96th shot took slot 0";
    EXPECT_EQ(*std::max_element(ring.begin(), ring.end()), 94);
}

TEST_F(Weapons, AShotHitsTheShipOnlyInsideItsBox) {
    struct Case {
        std::int32_t column, bottom;
        bool hit;
    };
    // With the ship at 100, columns 101 to 129 and rows 161 to 185 hit. Past row 185 the shot's
    // slot is freed without a hit.
    const Case cases[] = {{100, 170, false}, {101, 170, true}, {129, 170, true}, {130, 170, false},
                          {110, 160, false}, {110, 161, true}, {110, 185, true}, {110, 186, false}};
    for (const Case& c : cases) {
        game.enu = 5;
        game.x = 100;
        game.ammusx_al[3] = c.column;
        game.ammusy_al[3] = c.bottom - 3;
        machine.run([] { alien_shot_step(3); });
        EXPECT_EQ(game.enu == 4, c.hit) << c.column << ", " << c.bottom;
        if (c.hit || c.bottom > 185) {
            EXPECT_EQ(game.ammusx_al[3], codes::free_slot);
        }
    }
    game.enu = 5;
    // A ship at 280 would be hit in columns 281 to 309, and the shot comes to row 170, which hits
    // in the cases above; column 300 is an exception.
    game.x = 280;
    game.ammusx_al[3] = 300;
    game.ammusy_al[3] = 167;
    machine.run([] { alien_shot_step(3); });
    EXPECT_EQ(game.enu, 5) << "column 300 never hits";
}

TEST_F(Weapons, HitsDamageTheShipsPictureByDifficulty) {
    const auto picture = [](const char* file) {
        Bytes entries;
        // Each file byte less 47 is the entry that sprite_read leaves in game.sprite1, so the two
        // can be compared directly.
        for (const std::uint8_t byte : read_file(data_directory / file))
            entries.push_back(static_cast<std::uint8_t>(byte - 47));
        return entries;
    };
    const Bytes intact = picture("alus.dat"), scorched = picture("alusdam1.dat"),
                broken = picture("alusdam2.dat"), burning = picture("alusdam3.dat");
    struct Case {
        std::int8_t hardnes;
        std::vector<const Bytes*> after_each_hit;
    };
    const Case cases[] = {
        {3, {&intact, &scorched, &scorched, &broken, &broken, &burning}},
        {4, {&intact, &scorched, &scorched, &broken, &broken, &burning}},
        {2, {&intact, &scorched, &broken, &burning}},
        {1, {&broken, &burning}},
        {0, {&burning}},
    };
    for (const Case& c : cases) {
        game.hardnes = c.hardnes;
        // One picture is listed for each hit, and the last hit takes the armor to -1. On
        // difficulty 2 four pictures make the armor start at 3, so the hits leave 2, 1, 0 and -1.
        game.enu = static_cast<std::int8_t>(c.after_each_hit.size() - 1);
        machine.run([] { sprite_read("alus.dat", 1); });
        for (std::size_t hit = 0; hit < c.after_each_hit.size(); ++hit) {
            game.x = 100;
            game.ammusx_al[0] = 110;
            game.ammusy_al[0] = 167;
            machine.run([] { alien_shot_step(0); });
            EXPECT_EQ(Bytes(game.sprite1.begin(), game.sprite1.end()), *c.after_each_hit[hit])
                << "difficulty " << int(c.hardnes) << ", armor " << int(game.enu);
        }
        EXPECT_EQ(game.enu, -1);
    }
}

TEST_F(Weapons, AnExplosionClimbsTenToSeventeenAndCountsInItsEighthFrame) {
    game.aani = 1;
    place_alien(0, 100, 50);
    start_explosion(0);
    std::vector<std::int8_t> left;
    machine.run([&] {
        for (int f = 0; f < 10; ++f) {
            explosion_step(0);
            left.push_back(game.monta);
        }
    });
    // The eighth step lowers the count; the two steps after it change nothing and sound no tone.
    EXPECT_EQ(left, (std::vector<std::int8_t>{10, 10, 10, 10, 10, 10, 10, 9, 9, 9}));
    std::vector<int> tones;
    for (const auto& line : machine.trace_lines()) {
        const auto at = line.find(R"("hz":)");
        if (at != std::string::npos) tones.push_back(std::stoi(line.substr(at + 5)));
    }
    EXPECT_EQ(tones, (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(game.posahdus[0].timer, 8);
    EXPECT_EQ(pixel(110 + 8, 60), 14) << "the last picture: squares 8 pixels out";
}

TEST_F(Weapons, StarsFallBetweenRows11And186) {
    std::vector<std::vector<int>> rows(30);
    machine.run([&] {
        staralustus();
        for (int f = 0; f < 400; ++f) {
            std::fill(frame.begin(), frame.end(), 0);
            std::vector<std::int32_t> before;
            for (const Star& s : game.bgstars)
                before.push_back(s.y);
            starshow();
            for (std::size_t i = 0; i < 30; ++i) {
                const Star& s = game.bgstars[i];
                // A star is drawn at its row from before the call and moved afterwards, so the old
                // row is the one to look at.
                const bool drawn = pixel(s.x, before[i]) == s.colour && before[i] <= 186;
                if (before[i] > 186) {
                    EXPECT_EQ(s.y, 11) << "star " << i << " wraps to row 11";
                }
                if (drawn) rows[i].push_back(before[i]);
            }
        }
    });
    for (std::size_t i = 0; i < 30; ++i) {
        const Star& s = game.bgstars[i];
        EXPECT_EQ(s.colour, i < 15 ? 15 : 7);
        EXPECT_GE(s.x, 10);
        EXPECT_LE(s.x, 309);
        const int step = s.colour == 15 ? 2 : 1;
        for (std::size_t k = 1; k < rows[i].size(); ++k) {
            ASSERT_GE(rows[i][k], 10);
            ASSERT_LE(rows[i][k], 186);
            // Only falls are measured, as a wrap to row 11 makes the row smaller. A star falling
            // one row a frame goes from 11 to 187 in 176 frames, so 400 frames include its wrap.
            if (rows[i][k] > rows[i][k - 1]) {
                ASSERT_EQ(rows[i][k] - rows[i][k - 1], step) << "star " << i;
            }
        }
    }
}

}  // namespace
