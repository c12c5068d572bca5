/*
 * Checks the game's data from source to start-up. The first tests compare the committed files with
 * a fresh build and examine the pictures and waves read from the assets; the later ones feed
 * faulty sources, incomplete folders and broken wave tables to the builder and the start-up
 * checks, and compare the messages that come back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "make_data/data_builder.h"
#include "shell/data_check.h"
#include "test_machine.h"

namespace {

TEST(DataFiles, TheCommittedFilesAreWhatTheSourcesBuild) {
    // The comparison runs both ways: this loop finds files that are absent or out of date, the one
    // after it finds files in the folder that no source produces.
    const auto built = build_data(assets_directory);
    for (const auto& [name, bytes] : built) {
        ASSERT_TRUE(std::filesystem::exists(data_directory / name))
            << name << " is not in data/: run `cmake --build build --target data`";
        EXPECT_EQ(read_file(data_directory / name), bytes)
            << name << " differs from its source: run `cmake --build build --target data`";
    }
    for (const auto& entry : std::filesystem::directory_iterator(data_directory)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(built.count(name)) << name << " has no source";
    }
}

TEST(DataFiles, EveryPictureHasItsSizeAndTheColoursBothScreensShow) {
    for (const Picture& picture : read_pictures(assets_directory)) {
        // rfind with position 0 tests for a prefix, so each file whose name begins with "alus"
        // must be 15 by 15. The logo is 10 wide and 15 high, and the rest are 10 by 10.
        const bool ship = picture.file.rfind("alus", 0) == 0;
        const bool logo = picture.file == "brimwold.dat";
        EXPECT_EQ(picture.width, ship ? 15 : 10) << picture.file;
        EXPECT_EQ(picture.height, ship || logo ? 15 : 10) << picture.file;
        for (const std::uint8_t index : picture.entries)
            EXPECT_TRUE(index <= 15 || index == 31) << picture.file << ": index " << int(index);
    }
}

TEST(DataFiles, EveryWaveStartsWithItsAliensApart) {
    // Aliens pass through each other; two that start on top of each other, or close and
    // heading toward each other, look like one doubled alien from the first frames on.
    constexpr int closest_meeting = 40;  // pixels between two row-mates heading together
    for (const Wave& wave : read_waves(assets_directory)) {
        for (std::size_t i = 0; i < wave.aliens.size(); ++i)
            for (std::size_t j = i + 1; j < wave.aliens.size(); ++j) {
                // These are copies, so the swap below puts the pair in column order without
                // changing the wave.
                WaveAlien left = wave.aliens[i], right = wave.aliens[j];
                // Rows 30 and 49 are compared, rows 30 and 50 are not.
                if (std::abs(left.row - right.row) >= 20) continue;  // rows apart: never meet
                if (left.column > right.column) std::swap(left, right);
                // An alien counts as 20 pixels wide. Columns 100 and 160 leave a gap of 40, just
                // enough for a pair heading together; equal columns give -20 and fail as
                // overlapping.
                const int gap = right.column - left.column - 20;
                const std::string pair = "wave " + std::to_string(wave.code) + ": aliens " +
                                         std::to_string(i) + " and " + std::to_string(j);
                EXPECT_GE(gap, 0) << pair << " start overlapping";
                // Only this combination closes the gap from both sides, so other pairs need no
                // more than not to overlap.
                if (left.direction == '>' && right.direction == '<') {
                    EXPECT_GE(gap, closest_meeting) << pair << " head toward each other";
                }
            }
        // The final wave's countdown bar fills rows 20..30 and no alien may fly over it.
        if (wave.code != 99) continue;
        for (const WaveAlien& alien : wave.aliens)
            EXPECT_GT(alien.row, 30) << "wave 99: an alien at row " << alien.row;
    }
}

TEST(DataFiles, SourcesWithFaultsAreRejectedByName) {
    ScratchDirectory assets;
    std::filesystem::create_directory(assets.path() / "pictures");
    // The legend knows just '.' and 'k', which is what makes the 'x' in the third case below an
    // unknown character.
    std::ofstream(assets.path() / "pictures" / "legend.txt") << ". 15\nk 0\n";
    const std::pair<const char*, const char*> cases[] = {
        {"file a.dat\nsize 2 2\n..\n.\n", "row 2 is 1 wide"},
        {"file a.dat\nsize 2 2\n..\n", "1 rows, size says 2"},
        {"file a.dat\nsize 2 1\n.x\n", "'x' is not in the legend"},
        {"size 2 1\n..\n", "expected a \"file NAME\" line"},
    };
    for (const auto& [source, message] : cases) {
        // Each case overwrites the same a.txt, so one fault is present at a time. The unnamed
        // stream closes at the end of this statement, which puts the text on disk before
        // build_data reads it.
        std::ofstream(assets.path() / "pictures" / "a.txt") << source;
        try {
            build_data(assets.path());
            ADD_FAILURE() << "accepted: " << source;
        } catch (const DataError& error) {
            // The expected text may stand anywhere in the message, so the builder can add a file
            // name or other context around it.
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    std::ofstream(assets.path() / "pictures" / "legend.txt") << "x 208\n";
    EXPECT_THROW(build_data(assets.path()), DataError) << "index 208 is the end mark 255";
}

TEST(DataFiles, StartUpNamesAMissingFileAndWhereItLooked) {
    ScratchDirectory current;
    platform::VirtualSetup setup;
    setup.machine.current_directory = current.path();
    setup.machine.data_directory = data_directory;
    TestMachine t(setup);
    // Starts false so that a run that stops before the check's result is stored fails the test.
    // The current folder is empty here, so the files can come only from data_directory.
    bool complete = false;
    t.run([&] { complete = data_files_complete(); });
    EXPECT_TRUE(complete);

    // No data_directory is set this time, and the message must name the current folder as the one
    // place searched.
    platform::VirtualSetup nowhere;
    nowhere.machine.current_directory = current.path();
    TestMachine bare(nowhere);
    testing::internal::CaptureStderr();
    EXPECT_EQ(bare.run([] {
        if (!data_files_complete()) platform::exit(1);
    }),
              1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("brimwold.dat is missing (looked in " + current.path().string() + ")"),
              std::string::npos)
        << said;
}

TEST(DataFiles, StartUpRefusesToPlayWithoutATune) {
    for (const char* tune : {"muspop.dat", "musarabi.dat", "muscurse.dat", "musgrazy.dat"}) {
        // Fresh folders for each tune: the installed one gets everything but that tune, and the
        // empty current folder cannot supply it.
        ScratchDirectory installed, current;
        for (const auto& entry : std::filesystem::directory_iterator(data_directory))
            if (entry.path().filename() != tune)
                std::filesystem::copy_file(entry.path(),
                                           installed.path() / entry.path().filename());
        platform::VirtualSetup setup;
        setup.machine.current_directory = current.path();
        setup.machine.data_directory = installed.path();
        TestMachine t(setup);
        testing::internal::CaptureStderr();
        const auto status = t.run([] {
            if (!data_files_complete()) platform::exit(1);
        });
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1) << tune;
        // One newline means one line of output: a single missing file must not set off further
        // messages.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(std::string(tune) + " is missing"), std::string::npos) << said;
    }
}

TEST(DataFiles, TheWaveTableCheckNamesTheWaveAndTheFault) {
    // A table with every code, each entry ten aliens of kind 2 moving right at (40, 30).
    const auto table = [](int broken_code, int alien_byte, int value) {
        // Builds 62 entries, for codes 48..99 and 105..114, of 42 values each: the '!' mark, the
        // code, and ten aliens of four values.
        std::vector<int> bytes;
        for (int code = 48; code <= 114; ++code) {
            if (code > 99 && code < 105) continue;
            // A negative alien_byte means no value to change but a whole entry to drop, as in the
            // wave 60 case.
            if (code == broken_code && alien_byte < 0) continue;  // leave the entry out
            bytes.insert(bytes.end(), {'!', code});
            for (int alien = 0; alien < 10; ++alien) {
                // The order is column, row, direction, kind, so alien_byte 0..3 picks one of
                // these. Only alien 3 of the broken wave is changed, which is why the expected
                // messages name alien 3.
                std::vector<int> record = {40, 30, '>', '2'};
                if (code == broken_code && alien == 3)
                    record[static_cast<std::size_t>(alien_byte)] = value;
                bytes.insert(bytes.end(), record.begin(), record.end());
            }
        }
        return bytes;
    };
    // Code 0 matches no entry, so this table is intact and shows that the faults below come from
    // the changed value alone.
    EXPECT_EQ(wave_table_fault(table(0, 0, 0)), "");
    // The kinds '1' and '8' lie just outside 2..7 on either side. An unknown direction is
    // accepted, so its expected fault is empty.
    const std::tuple<int, int, int, const char*> cases[] = {
        {60, -1, 0, "wave 60: no entry"},
        {70, 3, '8', "wave 70: alien 3 is of no kind 2..7"},
        {70, 3, '1', "wave 70: alien 3 is of no kind 2..7"},
        {105, 2, 'x', ""},  // the alien stays where it is
        {99, 0, 5, "wave 99: alien 3 starts outside the play field"},
        {49, 1, 180, "wave 49: alien 3 starts outside the play field"},
    };
    for (const auto& [code, byte, value, fault] : cases)
        EXPECT_EQ(wave_table_fault(table(code, byte, value)), fault);
    std::vector<int> short_table = table(0, 0, 0);
    // Cutting 5 of the last entry's 42 values leaves its mark and code in place but removes alien
    // 9 and the kind of alien 8. Wave 114 is therefore found and reported as cut short, not as
    // having no entry.
    short_table.resize(short_table.size() - 5);
    EXPECT_EQ(wave_table_fault(short_table), "wave 114: the entry ends early");
}

}  // namespace
