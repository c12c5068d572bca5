// The window's options on the command line and the file that keeps their last values.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/command_line.h"
#include "app/player_settings.h"
#include "child_process.h"
#include "environment_setting.h"
#include "test_machine.h"

namespace {

// Builds an expectation from the defaults, so that a case names only the fields that differ and
// stays right if another default changes.
PlayerSettings with(const std::function<void(PlayerSettings&)>& change) {
    PlayerSettings settings;
    change(settings);
    return settings;
}

TEST(CommandLine, OptionsSetTheSettingsAndWrongOnesSayWhy) {
    struct Case {
        std::vector<std::string> arguments;
        // Compared only when no error is expected, as is `changed`; the rows with a message leave
        // the loop before either is looked at.
        PlayerSettings expected;
        bool changed;
        std::string error;  // the start of the message
    };
    const PlayerSettings defaults;
    // Options take effect from left to right, so --window after --fullscreen turns the full screen
    // off again. An option that restores a default still counts as a change: --integer then
    // --no-integer ends at the defaults with `changed` true. Among the wrong sizes, 320x200 fails
    // on its height alone and 20000x240 on its width.
    const Case cases[] = {
        {{}, defaults, false, ""},
        {{"--fullscreen", "--integer", "--volume", "35"}, {960, 720, true, true, 35}, true, ""},
        {{"--fullscreen", "--window", "1280x960"}, {1280, 960, false, false, 100}, true, ""},
        {{"--volume=0", "--window=320x240"}, {320, 240, false, false, 0}, true, ""},
        {{"--integer", "--no-integer"}, defaults, true, ""},
        {{"--no-auto-pause"}, with([](PlayerSettings& s) { s.auto_pause = false; }), true, ""},
        {{"--no-auto-pause", "--auto-pause"}, defaults, true, ""},
        {{"--volume", "101"}, defaults, false, "--volume wants 0..100, not '101'"},
        {{"--volume", "-1"}, defaults, false, "--volume wants"},
        {{"--volume", "5x"}, defaults, false, "--volume wants"},
        {{"--volume"}, defaults, false, "--volume needs 0..100"},
        {{"--window", "320x200"},
         defaults,
         false,
         "--window 320x200: the smallest window is 320 x 240"},
        {{"--window", "100x100"}, defaults, false, "--window 100x100: the smallest window is"},
        {{"--window", "20000x240"}, defaults, false, "--window 20000x240: the largest window"},
        {{"--window", "960"}, defaults, false, "--window wants WxH, not '960'"},
        {{"--fullscreen=1"}, defaults, false, "--fullscreen takes no value"},
        {{"-x"}, defaults, false, "unknown option '-x'"},
    };
    for (const Case& c : cases) {
        // The parser writes into the settings it is given, so each case needs its own defaults.
        PlayerSettings settings;
        const CommandLine command = parse_command_line(c.arguments, settings);
        const std::string what = testing::PrintToString(c.arguments);
        EXPECT_EQ(command.error.substr(0, c.error.size()), c.error) << what;
        // An empty expected error passes the comparison above whatever the message is, so this
        // check is the one that catches an error nobody expected.
        EXPECT_EQ(command.error.empty(), c.error.empty()) << what << ": " << command.error;
        if (!c.error.empty()) continue;
        EXPECT_EQ(settings, c.expected) << what;
        EXPECT_EQ(command.settings_changed, c.changed) << what;
    }
    PlayerSettings settings;
    EXPECT_TRUE(parse_command_line({"--help"}, settings).help);
    EXPECT_TRUE(parse_command_line({"--version"}, settings).version);
    for (const char* option :
         {"--fullscreen", "--window WxH", "--integer", "--volume 0..100", "--no-auto-pause"})
        EXPECT_NE(usage_text().find(option), std::string::npos) << option;
}

TEST(SettingsFile, IsReadAsPlayersWriteIt) {
    struct Case {
        std::string text;
        PlayerSettings expected;
        // Each complaint's text holds the string of its place.
        std::vector<std::string> complaints;
        // Set when the text as a whole is refused: even its good lines are dropped, so volume=5
        // ahead of the NUL byte leaves the volume at its default.
        bool unreadable = false;  // not to be written over
    };
    std::string many_unknown;
    // Twenty wrong lines must not give twenty complaints: the first 8 are named and one more
    // counts the other 12, nine in all.
    for (int i = 0; i < 20; ++i)
        many_unknown += "colour" + std::to_string(i) + "=red\n";
    // A wrong line costs only its own option: window=320x200 leaves 960x720 while the volume=5
    // after it is taken. When an option comes twice the last line decides even if it is wrong, so
    // volume=70 then volume=abc ends at the default 100, not 70. The text with a NUL is given its
    // length, 15, because a plain literal would end at that byte, offset 9.
    const Case cases[] = {
        {"", {}, {}},
        {"# mine\n\n  volume = 7  \r\nfullscreen=1\r\n\r\n",
         with([](PlayerSettings& s) { s.volume = 7, s.fullscreen = true; }),
         {}},
        {"window = 1280 x 960\ninteger=1",
         with([](PlayerSettings& s) { s.width = 1280, s.height = 960, s.integer = true; }),
         {}},
        {"fullscreen=yes\nauto-pause=Off\n",
         with([](PlayerSettings& s) { s.fullscreen = true, s.auto_pause = false; }),
         {}},
        {"volume=70\nvolume=abc\n", {}, {"line 2: 'volume=abc': not 0..100; volume stays 100"}},
        {"window=320x200\nvolume=5\n",
         with([](PlayerSettings& s) { s.volume = 5; }),
         {"line 1: 'window=320x200': the smallest window is 320 x 240; window stays 960x720"}},
        {"window=960x720x2\n", {}, {"line 1: 'window=960x720x2': not WxH"}},
        {"speed=400\nvolume=5\n",
         with([](PlayerSettings& s) { s.volume = 5; }),
         {"line 1: unknown option 'speed'; kept as it is"}},
        {"volume\nfullscreen=1\n",
         with([](PlayerSettings& s) { s.fullscreen = true; }),
         {"line 1: 'volume' is not NAME=VALUE"}},
        {"volume=100000000000000000000\n", {}, {"line 1: "}},
        {"fullscreen=2\n", {}, {"line 1: 'fullscreen=2': not 0 or 1; fullscreen stays 0"}},
        {std::string("volume=5\n\x00\x01\x02garbage", 15),
         {},
         {"not text (byte 0 at offset 9)"},
         true},
        {many_unknown,
         {},
         {"line 1:", "line 2:", "line 3:", "line 4:", "line 5:", "line 6:", "line 7:", "line 8:",
          "and 12 more lines not understood"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> complaints;
        const SettingsFile file = parse_settings(c.text, complaints);
        EXPECT_EQ(file.settings, c.expected) << c.text;
        EXPECT_EQ(file.unreadable, c.unreadable) << c.text;
        // The loop below uses one index for both lists, so a different count has to stop the test
        // here.
        ASSERT_EQ(complaints.size(), c.complaints.size())
            << c.text << testing::PrintToString(complaints);
        for (std::size_t i = 0; i < complaints.size(); ++i)
            EXPECT_NE(complaints[i].find(c.complaints[i]), std::string::npos)
                << c.text << ": " << complaints[i];
    }
}

TEST(SettingsFile, WritingAgainKeepsThePlayersLinesAndReplacesTheValues) {
    struct Case {
        std::string text;
        std::string written;  // with the volume 30 and a fullscreen window
    };
    // Comments, unknown options and lines that are no option come back in place, with CRLF turned
    // into LF. The two volume lines become one with the new value, the invalid window=1x1 is
    // replaced by the 960x720 in force, and options the text lacked follow at the end. The heading
    // is written only for the empty text.
    const Case cases[] = {
        {"",
         "# korvanex: the last values of its options\nfullscreen=1\nwindow=960x720\ninteger=0\n"
         "volume=30\nauto-pause=1\n"},
        {"# mine\r\nspeed=400\r\n  volume = 7\nvolume=9\nnot an option\nwindow=1x1\n",
         "# mine\nspeed=400\nvolume=30\nnot an option\nwindow=960x720\nfullscreen=1\ninteger=0\n"
         "auto-pause=1\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> complaints;
        SettingsFile file = parse_settings(c.text, complaints);
        file.settings.volume = 30;
        file.settings.fullscreen = true;
        const std::string written = settings_text(file.settings, file.lines);
        EXPECT_EQ(written, c.written) << c.text;
        complaints.clear();
        // A second round of reading and writing must give the same bytes, or the file would change
        // at each save.
        const SettingsFile again = parse_settings(written, complaints);
        EXPECT_EQ(again.settings, file.settings) << written;
        EXPECT_EQ(settings_text(again.settings, again.lines), written) << "not the same twice";
    }
}

TEST(SettingsFile, KeepsTheLastValuesInAFileOfItsOwn) {
    ScratchDirectory dir;
    // Neither the folder nor the file exists yet, so saving has to make both.
    const std::filesystem::path path = dir.path() / "korvanex" / "korvanex.conf";
    EXPECT_EQ(load_settings(path).settings, PlayerSettings{}) << "no file: the defaults";
    SettingsFile chosen;
    // Each field differs from its default, so one that was not stored shows up in the comparison.
    chosen.settings = {1600, 1200, true, true, 42, false};
    ASSERT_TRUE(save_settings(path, chosen));
    EXPECT_EQ(load_settings(path).settings, chosen.settings);
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        EXPECT_EQ(entry.path().filename(), "korvanex.conf") << "a temporary file was left";
    // umask tells the old mask only by setting a new one, so 022 stands for a moment until the
    // next call puts the old one back. With a mask of 022 the file must have 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              static_cast<std::filesystem::perms>(0666 & ~mask));
}

// What stands where the file should be, as far as a run can change it: its kind, where a link
// points, and a regular file's bytes.
std::string as_found(const std::filesystem::path& path) {
    std::error_code error;
    // Looks at a link itself and not at its target, so a link to /dev/zero is recorded as a link
    // and not opened. Only a regular file is read below: opening a FIFO with no writer would
    // block, and a device may have no end.
    const auto status = std::filesystem::symlink_status(path, error);
    std::string found = std::to_string(static_cast<int>(status.type()));
    if (std::filesystem::is_symlink(status))
        found += " -> " + std::filesystem::read_symlink(path, error).string();
    if (std::filesystem::is_regular_file(status)) {
        std::ifstream in(path, std::ios::binary);
        found += ": " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    return found;
}

// Whatever stands where the file should be, the game starts at once with the defaults and says
// what is wrong in one line; what it cannot read as options it never writes over, neither for
// options given on the command line nor for the window's size at the end. Each is read in a
// child process: should the read block, the child is killed and the test fails instead of
// hanging.
TEST(SettingsFile, WhatCannotBeReadIsNamedInOneLineNeverWaitedForAndLeftAsItIs) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        const char* said;  // nothing said, and the options kept, when empty
        // Root can open a file of mode 0, so the child must give up root for the refusal to happen
        // at all.
        bool as_nobody = false;
    };
    const Case cases[] = {
        {"missing", [](const std::filesystem::path&) {}, ""},
        {"a FIFO", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0644); },
         "ignoring it: it is not a regular file"},
        {"a directory",
         [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "ignoring it: it is a directory"},
        {"a link to a device",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "ignoring it: it is not a regular file"},
        {"a link to itself",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink(p.filename(), p); },
         "ignoring it: Too many levels of symbolic links"},
        {"too long",
         [](const std::filesystem::path& p) { std::ofstream(p) << std::string(70000, '#'); },
         "ignoring it: it is longer than 64 KiB"},
        {"garbage",
         [](const std::filesystem::path& p) { std::ofstream(p) << std::string(300, '\x07'); },
         "not text"},
        {"the player's lines, and an escape",
         [](const std::filesystem::path& p) {
             // The first two lines take 15 and 16 bytes and "# caf" another 5, so the escape, byte
             // 27, stands at offset 36. That one byte makes the whole file refused: window=640x480
             // is not taken either.
             std::ofstream(p) << "window=640x480\nmy-note=keep me\n# caf\x1b\n";
         },
         "ignoring it: it is not text (byte 27 at offset 36)"},
        {"unreadable",
         [](const std::filesystem::path& p) {
             std::ofstream(p) << "volume=5\n";
             ::chmod(p.c_str(), 0);
         },
         "ignoring it: Permission denied", true},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        ::chmod(dir.path().c_str(), 0777);  // for nobody, who may write there too
        const std::filesystem::path path = dir.path() / "korvanex.conf";
        c.make(path);
        const std::string before = as_found(path);
        const std::filesystem::path said_file = dir.path() / "said";
        // What the child changes in memory does not reach the test, so its messages come back
        // through said_file and its verdict through the exit status.
        const int status = run_in_child(
            [&] {
                std::ofstream said(said_file);  // before the child is nobody
                if (c.as_nobody && !drop_root()) return child_cannot;
                std::streambuf* old = std::cerr.rdbuf(said.rdbuf());
                SettingsFile file = load_settings(path);
                const bool defaults = file.settings == PlayerSettings{};
                // An option given, then the window as it was left.
                PlayerSettings settings = file.settings;
                settings.volume = 50;
                // Two tries at keeping options, the second with another width: neither may write
                // over a file that was refused, nor add a second line to the one already said.
                keep_settings(path, file, settings, std::cerr);
                settings.width = 640;
                keep_settings(path, file, settings, std::cerr);
                // std::cerr has to let go of this buffer before `said` is destroyed on return;
                // that destruction also flushes the messages the parent reads.
                std::cerr.rdbuf(old);
                return defaults ? 0 : 1;
            },
            10);
        if (status == child_cannot) continue;  // no user to be
        EXPECT_EQ(status, 0) << c.what << ": blocked or not the defaults";
        const std::vector<std::string> lines = lines_of_file(said_file);
        // Only the missing file has an empty text: it is no fault, so nothing is said, and the two
        // saves must have left a file with the width 640.
        if (*c.said == 0) {
            EXPECT_TRUE(lines.empty()) << c.what << ": " << testing::PrintToString(lines);
            EXPECT_EQ(load_settings(path).settings.width, 640) << c.what << ": not kept";
            continue;
        }
        ::chmod(path.c_str(), 0644);  // for the comparison
        EXPECT_EQ(as_found(path), before) << c.what << ": written over";
        // One line for the loading and both saves together; the checks below need lines[0] to
        // exist.
        ASSERT_EQ(lines.size(), 1u) << c.what << ": " << testing::PrintToString(lines);
        EXPECT_NE(lines[0].find(path.string()), std::string::npos) << c.what << ": " << lines[0];
        EXPECT_NE(lines[0].find(c.said), std::string::npos) << c.what << ": " << lines[0];
        EXPECT_NE(lines[0].find("stays as it is"), std::string::npos) << c.what << ": " << lines[0];
    }
}

TEST(SettingsFile, LivesInTheConfigurationDirectoryAndNeedsOne) {
    const EnvironmentSetting config("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(settings_path(), "/somewhere/config/korvanex/korvanex.conf");
    {
        // A relative path here is passed over, and the file goes to .config under HOME instead.
        const EnvironmentSetting relative("XDG_CONFIG_HOME", "relative");  // not absolute
        const EnvironmentSetting home("HOME", "/home/player");
        EXPECT_EQ(settings_path(), "/home/player/.config/korvanex/korvanex.conf");
    }
    const EnvironmentSetting no_config("XDG_CONFIG_HOME", nullptr), no_home("HOME", nullptr);
    EXPECT_EQ(settings_path(), "");
    // An empty path is treated like a missing file and gives the defaults.
    EXPECT_EQ(load_settings(settings_path()).settings, PlayerSettings{});
    SettingsFile file;
    std::ostringstream errors;
    // The volume 3 differs from the default in `file`, so there is something to keep; with no path
    // for it, the message goes to the stream passed in.
    keep_settings(settings_path(), file, with([](PlayerSettings& s) { s.volume = 3; }), errors);
    EXPECT_EQ(errors.str(),
              "korvanex: the options are not kept: neither XDG_CONFIG_HOME nor HOME names a "
              "folder\n");
}

}  // namespace
