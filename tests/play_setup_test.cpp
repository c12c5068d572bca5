/*
 * Checks how wave_setup turns an entry of waves.rkk into a wave ready to be played. Each test
 * writes a small file of its own, sets game.alienwave where the wave matters, and runs wave_setup
 * on the simulated machine. The result says whether a complete entry was found; the aliens, slots,
 * ship and screen are then read back from the shared state.
 */
#include <gtest/gtest.h>

#include "play/wave_setup.h"
#include "play_test.h"
#include "state/game_codes.h"

namespace {

// Ten aliens, each four bytes, all alike.
Bytes entry(int code, std::uint8_t column, char kind = '2', char direction = '>') {
    // The layout is '!', the wave's code, then column, row, direction and kind for each alien, 42
    // bytes in all. Columns rise by one, so entry(48, 40) puts alien 0 at 40 and alien 9 at 49,
    // which shows that the aliens are read in order.
    Bytes bytes = {'!', static_cast<std::uint8_t>(code)};
    for (int i = 0; i < 10; ++i)
        bytes.insert(bytes.end(),
                     {static_cast<std::uint8_t>(column + i), 30,
                      static_cast<std::uint8_t>(direction), static_cast<std::uint8_t>(kind)});
    return bytes;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    // The parts touch with nothing between them, so an entry begins right after the last byte of
    // the one before.
    return all;
}

using WaveSetup = PlayTest;

TEST_F(WaveSetup, TheSearchPassesOtherCodesAndTakesTheFirstEntry) {
    // A '!' with the code 49 stands right before the entry of 48, whose code byte is passed
    // over with it; the second entry of 48 is never reached.
    write("waves.rkk", join({{'x', '!', 49}, entry(48, 40), entry(48, 90), {'\n'}}));
    bool found = false;
    machine.run([&] { found = wave_setup(); });
    ASSERT_TRUE(found);
    EXPECT_EQ(game.alienx[0], 40);
    EXPECT_EQ(game.alienx[9], 49);
    EXPECT_EQ(game.alieny[3], 30);
    EXPECT_EQ(game.aliensuunta[5], '>');
    // The kind is stored as the number of its digit, '2' becoming 2, while the direction stays a
    // character.
    EXPECT_EQ(game.alientype[7], 2);
}

TEST_F(WaveSetup, ArmorByDifficultyAndForPractice) {
    struct Case {
        std::int8_t hardnes;
        std::int32_t wave;
        std::int8_t armor;
    };
    // Difficulties 0 to 4 give 0, 1, 3, 5 and 5. The practice waves 105, 110 and 114 give 5
    // whatever the difficulty.
    const Case cases[] = {{0, 48, 0}, {1, 60, 1},  {2, 48, 3},  {3, 99, 5},
                          {4, 48, 5}, {0, 105, 5}, {1, 114, 5}, {2, 110, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(starting_armor(c.hardnes, c.wave), c.armor) << int(c.hardnes) << ", " << c.wave;
}

TEST_F(WaveSetup, EverySlotIsFreeAndTheShipIntactAtColumn100) {
    write("waves.rkk", entry(48, 40));
    // Everything is set to used values first, so that a field wave_setup failed to reset would
    // show up below.
    game.ammusx.fill(7);
    game.ammusx_al.fill(7);
    for (Explosion& e : game.posahdus)
        e.timer = 3;
    for (Spark& s : game.am_effect)
        s.life = 4;
    game.ammuslaskuri = 50;
    game.ammuslaskuri_al = 50;
    game.x = 250;
    game.hardnes = 2;
    bool found = false;
    machine.run([&] {
        // Loads a different ship picture beforehand, so the comparison with alus.dat proves that
        // wave_setup reads the intact one again.
        sprite_read("alusdam3.dat", 1);
        found = wave_setup();
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(std::count(game.ammusx.begin(), game.ammusx.end(), codes::free_slot), 100);
    EXPECT_EQ(std::count(game.ammusx_al.begin(), game.ammusx_al.end(), codes::free_slot), 100);
    for (const Explosion& e : game.posahdus)
        EXPECT_EQ(e.timer, 10);
    for (const Spark& s : game.am_effect)
        EXPECT_EQ(s.life, 0);
    EXPECT_EQ(game.ammuslaskuri, 0);
    EXPECT_EQ(game.ammuslaskuri_al, 0);
    EXPECT_EQ(game.x, 100);
    EXPECT_EQ(game.monta, 10);
    EXPECT_EQ(game.enu, 3);
    EXPECT_EQ(game.gamestate, 1);
    const Bytes intact = read_file(data_directory / "alus.dat");
    // Sprite files hold each colour raised by 47, so a byte of 48 becomes colour 1.
    for (std::size_t i = 0; i < game.sprite1.size(); ++i)
        ASSERT_EQ(game.sprite1[i], static_cast<std::uint8_t>(intact[i] - 47)) << "entry " << i;
    // The border and the cleared field.
    EXPECT_EQ(pixel(0, 0), 1);
    EXPECT_EQ(pixel(319, 199), 1);
    EXPECT_EQ(pixel(10, 10), 0);
    EXPECT_EQ(pixel(311, 100), 1);
}

TEST_F(WaveSetup, AMissingOrShortEntryEndsTheSearchAndKindsStayIn2To7) {
    write("waves.rkk", join({entry(50, 40), {'!', 48, 1, 2, 3}}));
    // Starts as true so that the false expected below can only come from the call.
    bool found = true;
    game.alienwave = 60;
    machine.run([&] { found = wave_setup(); });
    EXPECT_FALSE(found) << "no entry for 60";
    game.alienwave = 48;
    machine.run([&] { found = wave_setup(); });
    EXPECT_FALSE(found) << "the entry of 48 is cut short";

    // Kinds outside the range are pulled to its nearest end: '9' becomes 7 and '0' becomes 2.
    write("waves.rkk", join({entry(48, 40, '9'), entry(49, 40, '0')}));
    machine.run([&] { found = wave_setup(); });
    EXPECT_TRUE(found);
    EXPECT_EQ(game.alientype[0], 7);
    game.alienwave = 49;
    machine.run([&] { found = wave_setup(); });
    EXPECT_EQ(game.alientype[0], 2);
}

}  // namespace
