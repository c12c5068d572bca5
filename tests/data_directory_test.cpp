#include "app/data_directory.h"

#include <gtest/gtest.h>

#include "test_machine.h"

namespace {

// Where a program finds the data files, from the folders around it: the installed place comes
// first, the build tree's link next, and with neither the installed place is still named.
TEST(DataDirectory, IsTheInstalledPlaceElseTheBuildTreesElseTheInstalledPlaceNamed) {
    struct Case {
        const char* layout;
        bool installed;
        bool build_tree;
        bool found_installed;
    };
    const Case cases[] = {
        {"installed", true, false, true},
        {"a build tree", false, true, false},
        {"a build tree with an install beside it", true, true, true},
        {"neither", false, false, true},
    };
    if (std::filesystem::path(KORVANEX_TEST_DATA_FROM_PROGRAM).is_absolute() ||
        std::filesystem::path(KORVANEX_TEST_PROGRAM_DIR).is_absolute())
        GTEST_SKIP() << "installed to fixed folders, which a test cannot make";
    for (const Case& c : cases) {
        ScratchDirectory prefix;
        const std::filesystem::path programs = prefix.path() / KORVANEX_TEST_PROGRAM_DIR;
        const std::filesystem::path installed =
            (programs / KORVANEX_TEST_DATA_FROM_PROGRAM).lexically_normal();
        std::filesystem::create_directories(programs);
        if (c.installed) std::filesystem::create_directories(installed);
        if (c.build_tree) std::filesystem::create_directory(programs / "data");

        EXPECT_EQ(find_data_directory_from(programs),
                  c.found_installed ? installed : programs / "data")
            << c.layout;
    }
}

}  // namespace
