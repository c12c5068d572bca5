/*
 * Checks the two small state files by their exact bytes: korvanex.snd with the settings and
 * korvanex.sav with the wave reached. Each test puts a file in a scratch folder or sets the global
 * `game`, runs the reader or writer inside a TestMachine, then looks at the other side. Three of
 * the four settings are stored with an offset: aani plus 5, hardnes plus 1 and pelilapaisty plus
 * 1, while mika_musa is stored as it is.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "state/settings_files.h"
#include "test_machine.h"

namespace {

using StateFiles = InScratchDirectory;

TEST_F(StateFiles, SettingsAreReadAsTheyStandWithDefaultsForWhatIsMissing) {
    struct Case {
        std::optional<Bytes> file;
        std::int32_t aani;
        int hardnes, mika_musa, pelilapaisty;
    };
    // The second case leaves 0, 0, 5 and 24 in `game`, so the missing file after it shows that the
    // defaults are really set and not just left over.
    const Case cases[] = {
        {Bytes{6, 4, 1, 1}, 1, 3, 1, 0},  // effects on, Novice pilot, no music, no bonus
        {Bytes{5, 1, 5, 25}, 0, 0, 5, 24},
        {std::nullopt, 1, 3, 2, 0},  // no file: sounds on, Novice pilot, BATTLE
        {Bytes{}, 1, 3, 2, 0},
        {Bytes{5, 1}, 0, 0, 2, 0},          // a short file: what it has, then the defaults
        {Bytes{9, 0, 7, 0}, 4, -1, 7, -1},  // out of range: kept as read
    };
    for (const Case& c : cases) {
        // The file of the case before must go, or a case without a file would read that one.
        std::filesystem::remove(dir.path() / "korvanex.snd");
        if (c.file) write("korvanex.snd", *c.file);
        TestMachine t(setup());
        t.run(read_settings);
        EXPECT_EQ(game.aani, c.aani);
        EXPECT_EQ(game.hardnes, c.hardnes);
        EXPECT_EQ(game.mika_musa, c.mika_musa);
        EXPECT_EQ(game.pelilapaisty, c.pelilapaisty);
    }
}

TEST_F(StateFiles, EachWriterWritesItsFourBytes) {
    TestMachine t(setup());
    game.aani = 1;
    game.hardnes = 4;
    game.mika_musa = 3;
    game.pelilapaisty = 0;
    bool written = false;
    t.run([&] { written = write_settings(); });
    EXPECT_TRUE(written);
    // 1 + 5, 4 + 1, 3 as it is, and 0 + 1.
    EXPECT_EQ(read("korvanex.snd"), (Bytes{6, 5, 3, 1}));

    // This writer also changes `game`: the bonus becomes 24 in memory and 25 in the file, which is
    // why the ordinary writer keeps it below.
    t.run([&] { written = write_settings_after_victory(); });
    EXPECT_TRUE(written);
    EXPECT_EQ(game.pelilapaisty, 24);
    EXPECT_EQ(read("korvanex.snd"), (Bytes{6, 5, 3, 25}));
    // After the victory every rewrite keeps the bonus.
    game.aani = 0;
    t.run([&] { write_settings(); });
    EXPECT_EQ(read("korvanex.snd"), (Bytes{5, 5, 3, 25}));
}

TEST_F(StateFiles, AFailedWriteIsReportedAndTheOldFileKept) {
    write("korvanex.snd", {6, 4, 2, 1});
    std::filesystem::create_directory(dir.path() / "korvanex.sav");  // nothing can replace it
    TestMachine t(setup());
    game.aani = 0;
    game.alienwave = 60;
    // save_written starts as true so that only a failure reported by the writer can make it false.
    bool settings_written = true, save_written = true;
    t.run([&] {
        save_written = write_saved_wave();
        read_settings();
        settings_written = write_settings();
    });
    EXPECT_FALSE(save_written);
    EXPECT_TRUE(settings_written);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "korvanex.sav"));
}

TEST_F(StateFiles, TheSavedWaveIsOneByteAndNothingSavedLeavesTheWave) {
    TestMachine t(setup());
    game.alienwave = 110;  // a practice wave is saved as it is
    t.run(write_saved_wave);
    EXPECT_EQ(read("korvanex.sav"), Bytes{110});
    // Another valid wave, so that the 110 expected below can only come from the file.
    game.alienwave = 48;
    bool loaded = false;
    t.run([&] { loaded = read_saved_wave(); });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(game.alienwave, 110);

    // No file, an empty one, or a byte that is no wave's code: no saved game.
    const std::optional<Bytes> files[] = {std::nullopt, Bytes{},      Bytes{0},   Bytes{47},
                                          Bytes{100},   Bytes{104},   Bytes{115}, Bytes{150},
                                          Bytes{255},   Bytes{26, 60}};
    for (const std::optional<Bytes>& file : files) {
        std::filesystem::remove(dir.path() / "korvanex.sav");
        if (file) write("korvanex.sav", *file);
        // 77 is in none of the files above, so a reader that stored a refused byte would be
        // noticed.
        game.alienwave = 77;
        t.run([&] { loaded = read_saved_wave(); });
        // Only names the case in a failure's message; -1 stands for no file or an empty one.
        const int first = file && !file->empty() ? (*file)[0] : -1;
        EXPECT_FALSE(loaded) << first;
        EXPECT_EQ(game.alienwave, 77) << first;
    }
    // The ends of the two accepted ranges, 48 to 99 and 105 to 114; their neighbours 47, 100, 104
    // and 115 are refused above.
    for (const int code : {48, 99, 105, 114}) {
        write("korvanex.sav", {static_cast<std::uint8_t>(code)});
        t.run([&] { loaded = read_saved_wave(); });
        EXPECT_TRUE(loaded) << code;
        EXPECT_EQ(game.alienwave, code);
    }
}

}  // namespace
