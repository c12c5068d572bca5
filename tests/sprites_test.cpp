/*
 * Checks how sprite_read turns file bytes into table entries and how sprite_do paints those
 * entries, on the menu screen when its last argument is 0 or into the memory behind game.buf when
 * it is 1. A test fills slots in game from files or directly, makes its calls inside run, and then
 * inspects game, the frame vector or the screen picture. Tests that draw on the menu screen call
 * enter_menu_screen first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "child_process.h"
#include "display/frame_buffer.h"
#include "display/screens.h"
#include "display/sprites.h"
#include "platform/graphics.h"
#include "test_machine.h"

namespace {

using Sprites = InScratchDirectory;

TEST_F(Sprites, FilesDecodeUpToTheEndMarkAndLeaveTheRestOfTheSlot) {
    TestMachine t(setup());
    game.sprite2.fill(99);
    // An entry is the byte minus 47: 62 gives 15, 47 gives 0 and 48 gives 1. The 255 ends the
    // data, so the 50 is not stored and the sixth entry keeps its 99.
    write("a.dat", {62, 62, 47, 48, 62, 255, 50});
    t.run([] { sprite_read("a.dat", 2); });
    EXPECT_EQ((Bytes(game.sprite2.begin(), game.sprite2.begin() + 6)),
              (Bytes{15, 15, 0, 1, 15, 99}));

    // A carriage return is dropped; a 26 ends the data.
    write("b.dat", {48, 13, 49, 26, 50});
    t.run([] { sprite_read("b.dat", 2); });
    // Entries 2 and 3 still hold the 0 and 1 decoded from a.dat, because a shorter file overwrites
    // only as many entries as it supplies.
    EXPECT_EQ((Bytes(game.sprite2.begin(), game.sprite2.begin() + 4)), (Bytes{1, 2, 0, 1}));

    // Bytes 0..46 are entries 209..255; in the music table they are -47..-1.
    write("c.dat", {0, 46, 174, 175, 254});
    t.run([] { sprite_read("c.dat", 100); });
    EXPECT_EQ(game.musa[0], -47);
    EXPECT_EQ(game.musa[1], -1);
    // 174 - 47 is 127, the highest signed byte; 175 - 47 is 128 and wraps to -128, and 254 - 47 is
    // 207, which reads as -49.
    EXPECT_EQ(game.musa[2], 127);
    EXPECT_EQ(game.musa[3], -128);
    EXPECT_EQ(game.musa[4], -49);
}

TEST_F(Sprites, AFileLongerThanItsSlotStopsAtTheSlotsEnd) {
    TestMachine t(setup());
    // Each of the 150 bytes decodes to 1, but only 100 fit; sprite3 is filled with 7 to show any
    // entry that spills out of slot 2.
    write("big.dat", Bytes(150, 48));
    game.sprite3.fill(7);
    t.run([] {
        sprite_read("big.dat", 2);
        sprite_read("big.dat", 9);  // no such slot: nothing is kept anywhere
    });
    EXPECT_EQ(std::count(game.sprite2.begin(), game.sprite2.end(), 1), 100);
    EXPECT_EQ(std::count(game.sprite3.begin(), game.sprite3.end(), 7), 100);
}

TEST_F(Sprites, BothScreensGetTheSameSquares) {
    TestMachine t(setup());
    std::vector<std::uint8_t> frame(64000, 0);
    // game.buf only points at the vector's storage, so frame must outlive the draws and keep its
    // size.
    game.buf = frame.data();
    // At play's scale and others, up to the screen's edge, and again after the slot
    // changed: what shows through the transparent entries is the same on both screens.
    struct Case {
        std::int32_t x, y, scale;
        int pattern;
    };
    // The fourth case ends exactly at the bottom right corner: 300 + 10 * 2 is 320 and 180 + 10 *
    // 2 is 200.
    const Case cases[] = {
        {40, 30, 3, 3}, {40, 30, 2, 3}, {100, 60, 2, 4}, {300, 180, 2, 3}, {7, 9, 1, 5}};
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < game.sprite4.size(); ++i)
            game.sprite4[i] = static_cast<std::uint8_t>(
                i % static_cast<std::size_t>(c.pattern) == 0 ? transparent : i % 15);
        // Both backgrounds hold the position modulo 7 and are repainted for each case, so nothing
        // drawn by the previous case shows through.
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<std::uint8_t>(i % 7);
        t.run([&] {
            enter_menu_screen();
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x)
                    platform::GrPlot(x, y, (y * 320 + x) % 7);
            sprite_do(c.x, c.y, 10, 10, 4, c.scale, 0);
            sprite_do(c.x, c.y, 10, 10, 4, c.scale, 1);
        });
        const platform::Picture menu = t.machine.screen.picture();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(menu.pixel(x, y), frame[static_cast<std::size_t>(y * 320 + x)])
                    << x << "," << y << " drawn at " << c.x << "," << c.y << " scale " << c.scale;
    }
    // At (40, 30) and scale 3 entry 1 is the square from (43, 30) to (45, 32).
    t.run([] {
        game.sprite4[0] = transparent;
        game.sprite4[1] = 1;
        sprite_do(40, 30, 10, 10, 4, 3, 1);
    });
    // The background was 4 at this pixel and 2 at the next one checked, so a 1 must come from the
    // entry.
    EXPECT_EQ(frame[30 * 320 + 43], 1);
    EXPECT_EQ(frame[32 * 320 + 45], 1);
    EXPECT_EQ(frame[30 * 320 + 40], (30 * 320 + 40) % 7) << "entry 0 is transparent";
}

TEST_F(Sprites, EntriesFrom128AreSignedColours) {
    TestMachine t(setup());
    std::vector<std::uint8_t> frame(64000, 0);
    game.buf = frame.data();
    game.sprite5.fill(transparent);
    game.sprite5[0] = 200;
    t.run([] {
        enter_menu_screen();
        platform::GrFilledBox(0, 0, 319, 199, 13);
        sprite_do(0, 0, 1, 1, 5, 1, 0);
        sprite_do(0, 0, 1, 1, 5, 1, 256);  // only the target's low byte counts: the menu screen
        sprite_do(5, 0, 1, 1, 5, 1, 1);
    });
    // 13 & 200 is 8, and combining with 200 again leaves 8, so the second draw does not change the
    // expected colour.
    EXPECT_EQ(t.machine.screen.picture().pixel(0, 0), 13 & 200 & 15) << "-56 combines by and";
    EXPECT_EQ(frame[5], 200) << "the frame buffer gets the index itself";
}

TEST_F(Sprites, NothingIsDrawnForScaleZeroEmptyPicturesOrOtherSlots) {
    TestMachine t(setup());
    std::vector<std::uint8_t> frame(64000, 0);
    game.buf = frame.data();
    game.sprite2.fill(4);
    game.sprite3.fill(transparent);
    t.run([] {
        sprite_do(10, 10, 10, 10, 2, 0, 1);
        sprite_do(10, 10, 10, 10, 2, 256, 1);  // scale's low byte: 0
        sprite_do(10, 10, 10, 10, 2, -2, 1);
        sprite_do(10, 10, 10, 10, 3, 2, 1);
        sprite_do(10, 10, 10, 10, 0, 2, 1);
        sprite_do(10, 10, 10, 10, 8, 2, 1);
        // For sprite_read slot 100 is the music table, but sprite_do draws nothing from it.
        sprite_do(10, 10, 10, 10, 100, 2, 1);
    });
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), 64000);
}

TEST_F(Sprites, ALargePictureAndScaleEndInsteadOfWrapping) {
    TestMachine t(setup());
    game.sprite2.fill(9);
    t.run([] {
        enter_menu_screen();
        sprite_do(0, 0, 10, 10, 2, 20, 0);  // 200 x 200: past what 8-bit counters hold
        sprite_do(0, 0, 15, 15, 2, 1, 0);   // more entries than the slot holds
    });
    // Ten squares of 20 cover columns and rows 0 to 199, so this is the last pixel painted and
    // column 200 keeps the background.
    EXPECT_EQ(t.machine.screen.picture().pixel(199, 199), 9);
    EXPECT_EQ(t.machine.screen.picture().pixel(200, 199), 0);
}

TEST_F(Sprites, OddArgumentsEndAndWriteNothingOutsideTheFrameBuffer) {
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t x, y, w, h, slot, scale;
    };
    // In the last case the fourth square would start at most - 5 + 3 * 2, one more than a signed
    // 32-bit integer holds.
    const Case cases[] = {
        {100, 100, 0, -1, 1, -1},     {100, 100, -1, -1, 1, -1},    {0, 0, -5, -5, 2, -128},
        {0, 0, 10, -3, 2, 127},       {most, most, 10, 10, 2, 127}, {least, least, 10, 10, 2, 127},
        {0, 0, most, most, 2, 127},   {0, 0, least, least, 2, -1},  {0, 0, 1, most, 1, 1},
        {-1000, 100, 10, 10, 2, 100}, {310, 190, 15, 15, 1, 127},   {most - 5, 0, 15, 15, 1, 2},
    };
    constexpr std::size_t guard = 4096;
    // In a child of its own, so that a loop that never ends fails instead of hanging.
    const int outcome = run_in_child([&] {
        TestMachine t(setup());
        std::vector<std::uint8_t> memory(guard + frame_buffer_size + guard, 0xAA);
        // Drawing starts behind the first guard, so a write up to 4096 bytes before or after the
        // frame buffer lands in memory the vector owns and shows up as a changed 0xAA.
        game.buf = memory.data() + guard;
        game.sprite1.fill(3);
        game.sprite2.fill(4);
        t.run([&] {
            enter_menu_screen();
            for (const Case& c : cases)
                for (const std::int32_t target : {0, 1})
                    sprite_do(c.x, c.y, c.w, c.h, c.slot, c.scale, target);
        });
        const bool guards_kept =
            std::all_of(memory.begin(), memory.begin() + guard, [](auto b) { return b == 0xAA; }) &&
            std::all_of(memory.end() - guard, memory.end(), [](auto b) { return b == 0xAA; });
        return guards_kept ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0) << "0: every call ended; 1: a byte outside the frame buffer changed; "
                             "-1: a call did not end";
}

}  // namespace
