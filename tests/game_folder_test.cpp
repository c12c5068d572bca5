// Where korvanex keeps its files: its own folder, or the one --dir names.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/command_line.h"
#include "app/game_folder.h"
#include "environment_setting.h"
#include "test_machine.h"

namespace {

// The mask 07777 drops the file type, so a folder made 0700 compares equal to 0700u. A path that
// cannot be examined gives 0, which matches no mode expected below.
mode_t mode_of(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The cases share one scratch tree and run in table order. The first makes data/korvanex and the
// second the folders under home/.local, and the mode checks after the loop look at what those
// passes left behind.
TEST(GameFolder, IsTheDataHomesOwnMadeOnFirstUseOrTheOneDirNames) {
    ScratchDirectory scratch;
    const std::string base = scratch.path().string();
    std::filesystem::create_directories(scratch.path() / "home");
    std::filesystem::create_directories(scratch.path() / "chosen");
    write_file(scratch.path() / "a-file", {1});
    struct Case {
        const char* what;
        std::optional<std::string> data_home, home, dir;
        std::string expected;  // "" when there is none
        std::string warning;   // the start of it
    };
    // A relative data home is passed over for HOME, and with no absolute HOME either the result is
    // "." with a warning. In the last case a-file is a regular file, so no folder can be made
    // below it.
    const Case cases[] = {
        {"XDG_DATA_HOME", base + "/data", base + "/home", std::nullopt, base + "/data/korvanex",
         ""},
        {"under HOME", std::nullopt, base + "/home", std::nullopt,
         base + "/home/.local/share/korvanex", ""},
        {"a relative XDG_DATA_HOME", "data", base + "/home", std::nullopt,
         base + "/home/.local/share/korvanex", ""},
        {"--dir", base + "/data", base + "/home", base + "/chosen", base + "/chosen", ""},
        {"--dir .", std::nullopt, std::nullopt, ".", ".", ""},
        {"--dir of nothing", std::nullopt, base + "/home", base + "/none", "",
         "--dir " + base + "/none: no such folder"},
        {"--dir of a file", std::nullopt, base + "/home", base + "/a-file", "",
         "--dir " + base + "/a-file: no such folder"},
        {"no HOME", std::nullopt, std::nullopt, std::nullopt, ".",
         "neither XDG_DATA_HOME nor HOME names a folder"},
        {"an empty HOME", std::nullopt, "", std::nullopt, ".", "neither"},
        {"a relative HOME", "", "home", std::nullopt, ".", "neither"},
        {"a folder that cannot be made", base + "/a-file/data", base + "/home", std::nullopt, "",
         "cannot make the folder " + base + "/a-file/data/korvanex: Not a directory"},
    };
    for (const Case& c : cases) {
        // Both settings are named objects so that they last to the end of the pass and are still
        // alive while open_game_folder runs.
        const EnvironmentSetting data("XDG_DATA_HOME",
                                      c.data_home ? c.data_home->c_str() : nullptr);
        const EnvironmentSetting home("HOME", c.home ? c.home->c_str() : nullptr);
        const GameFolder folder =
            open_game_folder(c.dir ? std::optional<std::filesystem::path>(*c.dir) : std::nullopt);
        EXPECT_EQ(folder.path, std::filesystem::path(c.expected)) << c.what;
        // Only the start is compared, so "neither" is enough for the long warning. An empty
        // expected start matches any text, which is why the next check compares emptiness as well.
        EXPECT_EQ(folder.warning.substr(0, c.warning.size()), c.warning) << c.what;
        EXPECT_EQ(folder.warning.empty(), c.warning.empty()) << c.what << ": " << folder.warning;
        if (!c.expected.empty() && c.expected != ".") {
            EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << c.what;
        }
    }
    // Each folder made is its owner's alone; one that was there keeps its mode.
    EXPECT_EQ(mode_of(scratch.path() / "data"), 0700u);
    EXPECT_EQ(mode_of(scratch.path() / "data" / "korvanex"), 0700u);
    EXPECT_EQ(mode_of(scratch.path() / "home" / ".local"), 0700u);
    EXPECT_EQ(mode_of(scratch.path() / "home" / ".local" / "share" / "korvanex"), 0700u);
    // The mode is set outright because the umask had a say when the folder was created; 0755 also
    // differs from 0700, so a reset would show.
    ASSERT_EQ(::chmod((scratch.path() / "chosen").c_str(), 0755), 0);
    // The data home is usable here, so getting "chosen" back shows that the folder named by the
    // caller wins.
    const EnvironmentSetting data("XDG_DATA_HOME", (base + "/data").c_str());
    EXPECT_EQ(open_game_folder(scratch.path() / "chosen").path, scratch.path() / "chosen");
    EXPECT_EQ(mode_of(scratch.path() / "chosen"), 0755u);
}

TEST(GameFolder, DirIsAnOptionOfTheRunNotKept) {
    PlayerSettings settings;
    CommandLine command = parse_command_line({"--dir", "/some/where"}, settings);
    EXPECT_EQ(command.error, "");
    EXPECT_EQ(command.folder, std::filesystem::path("/some/where"));
    EXPECT_FALSE(command.settings_changed);
    EXPECT_EQ(parse_command_line({"--dir=."}, settings).folder, std::filesystem::path("."));
    EXPECT_FALSE(parse_command_line({}, settings).folder);
    // A missing value is an error in both spellings: nothing after --dir, and nothing after the
    // equals sign.
    EXPECT_NE(parse_command_line({"--dir"}, settings).error, "");
    EXPECT_NE(parse_command_line({"--dir="}, settings).error, "");
    EXPECT_NE(usage_text().find("--dir DIR"), std::string::npos);
    EXPECT_NE(usage_text().find("~/.local/share/korvanex"), std::string::npos);
}

}  // namespace
