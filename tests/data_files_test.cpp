#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "make_data/data_builder.h"
#include "shell/data_check.h"
#include "test_machine.h"

namespace {

TEST(DataFiles, TheCommittedFilesAreWhatTheSourcesBuild) {
    const auto built = build_data(KORVANEX_TEST_ASSETS_DIR);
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
    for (const Picture& picture : read_pictures(KORVANEX_TEST_ASSETS_DIR)) {
        const bool ship = picture.file.rfind("alus", 0) == 0;
        const bool logo = picture.file == "brimwold.dat";
        EXPECT_EQ(picture.width, ship ? 15 : 10) << picture.file;
        EXPECT_EQ(picture.height, ship || logo ? 15 : 10) << picture.file;
        for (const std::uint8_t index : picture.entries)
            EXPECT_TRUE(index <= 15 || index == 31) << picture.file << ": index " << int(index);
    }
}

TEST(DataFiles, SourcesWithFaultsAreRejectedByName) {
    ScratchDirectory assets;
    std::filesystem::create_directory(assets.path() / "pictures");
    std::ofstream(assets.path() / "pictures" / "legend.txt") << ". 15\nk 0\n";
    const std::pair<const char*, const char*> cases[] = {
        {"file a.dat\nsize 2 2\n..\n.\n", "row 2 is 1 wide"},
        {"file a.dat\nsize 2 2\n..\n", "1 rows, size says 2"},
        {"file a.dat\nsize 2 1\n.x\n", "'x' is not in the legend"},
        {"size 2 1\n..\n", "expected a \"file NAME\" line"},
    };
    for (const auto& [source, message] : cases) {
        std::ofstream(assets.path() / "pictures" / "a.txt") << source;
        try {
            build_data(assets.path());
            ADD_FAILURE() << "accepted: " << source;
        } catch (const DataError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    std::ofstream(assets.path() / "pictures" / "legend.txt") << "x 208\n";
    EXPECT_THROW(build_data(assets.path()), DataError) << "index 208 is the end mark 255";
}

TEST(DataFiles, StartUpNamesAMissingOrShortFileAndWhereItLooked) {
    ScratchDirectory current;
    platform::VirtualSetup setup;
    setup.machine.current_directory = current.path();
    setup.machine.data_directory = data_directory;
    TestMachine t(setup);
    bool complete = false;
    t.run([&] { complete = data_files_complete(); });
    EXPECT_TRUE(complete);

    // The current directory comes first: a short ship there is found, and refused.
    std::ofstream(current.path() / "alus.dat") << std::string(100, '/');
    testing::internal::CaptureStderr();
    t.run([&] { complete = data_files_complete(); });
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(complete);
    EXPECT_NE(said.find("alus.dat holds 100 entries, not 225"), std::string::npos) << said;

    platform::VirtualSetup nowhere;
    nowhere.machine.current_directory = current.path();
    TestMachine bare(nowhere);
    testing::internal::CaptureStderr();
    EXPECT_EQ(bare.run([] {
        if (!data_files_complete()) platform::exit(1);
    }),
              1);
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("brimwold.dat is missing (looked in " + current.path().string() + ")"),
              std::string::npos)
        << said;
}

}  // namespace
