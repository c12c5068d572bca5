// The window's options on the command line and the file that keeps their last values.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "app/command_line.h"
#include "app/player_settings.h"
#include "environment_setting.h"
#include "test_machine.h"

namespace {

TEST(CommandLine, OptionsSetTheSettingsAndWrongOnesSayWhy) {
    struct Case {
        std::vector<std::string> arguments;
        PlayerSettings expected;
        bool changed;
        std::string error;  // the start of the message
    };
    const PlayerSettings defaults;
    const Case cases[] = {
        {{}, defaults, false, ""},
        {{"--fullscreen", "--integer", "--volume", "35"}, {960, 720, true, true, 35}, true, ""},
        {{"--fullscreen", "--window", "1280x960"}, {1280, 960, false, false, 100}, true, ""},
        {{"--volume=0", "--window=320x240"}, {320, 240, false, false, 0}, true, ""},
        {{"--integer", "--no-integer"}, defaults, true, ""},
        {{"--volume", "101"}, defaults, false, "--volume wants 0..100, not '101'"},
        {{"--volume", "-1"}, defaults, false, "--volume wants"},
        {{"--volume", "5x"}, defaults, false, "--volume wants"},
        {{"--volume"}, defaults, false, "--volume needs 0..100"},
        {{"--window", "100x100"}, defaults, false, "--window wants WxH"},
        {{"--window", "960"}, defaults, false, "--window wants WxH"},
        {{"--fullscreen=1"}, defaults, false, "--fullscreen takes no value"},
        {{"-x"}, defaults, false, "unknown option '-x'"},
    };
    for (const Case& c : cases) {
        PlayerSettings settings;
        const CommandLine command = parse_command_line(c.arguments, settings);
        const std::string what = testing::PrintToString(c.arguments);
        EXPECT_EQ(command.error.substr(0, c.error.size()), c.error) << what;
        EXPECT_EQ(command.error.empty(), c.error.empty()) << what << ": " << command.error;
        if (!c.error.empty()) continue;
        EXPECT_EQ(settings, c.expected) << what;
        EXPECT_EQ(command.settings_changed, c.changed) << what;
    }
    PlayerSettings settings;
    EXPECT_TRUE(parse_command_line({"--help"}, settings).help);
    EXPECT_TRUE(parse_command_line({"--version"}, settings).version);
    for (const char* option : {"--fullscreen", "--window WxH", "--integer", "--volume 0..100"})
        EXPECT_NE(usage_text().find(option), std::string::npos) << option;
}

TEST(SettingsFile, KeepsTheLastValuesAndIgnoresADamagedFile) {
    ScratchDirectory dir;
    const std::filesystem::path path = dir.path() / "korvanex" / "korvanex.conf";
    EXPECT_EQ(load_settings(path), PlayerSettings{}) << "no file: the defaults";
    const PlayerSettings chosen{1600, 1200, true, true, 42};
    ASSERT_TRUE(save_settings(path, chosen));
    EXPECT_EQ(load_settings(path), chosen);
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        EXPECT_EQ(entry.path().filename(), "korvanex.conf") << "a temporary file was left";
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              static_cast<std::filesystem::perms>(0666 & ~mask));

    const std::pair<const char*, const char*> damaged[] = {
        {"volume=70\nvolume=abc\n", "line 2"},
        {"fullscreen=yes\n", "line 1"},
        {"window=960x720x2\n", "line 1"},
        {"speed=400\n", "line 1"},
        {"volume\n", "line 1"},
        {"volume=100000000000000000000\n", "line 1"},
    };
    for (const auto& [text, line] : damaged) {
        std::string reason;
        EXPECT_FALSE(parse_settings(text, reason)) << text;
        EXPECT_NE(reason.find(line), std::string::npos) << text << ": " << reason;
        std::ofstream(path) << text;
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_settings(path), PlayerSettings{}) << text;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("ignoring"), std::string::npos) << said;
    }
    std::string reason;
    EXPECT_EQ(parse_settings("# a comment\n\nvolume=7\n", reason),
              (PlayerSettings{960, 720, false, false, 7}));
}

TEST(SettingsFile, LivesInTheConfigurationDirectory) {
    const EnvironmentSetting config("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(settings_path(), "/somewhere/config/korvanex/korvanex.conf");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: not used
    const char* home = std::getenv("HOME");
    if (home && *home == '/') {
        EXPECT_EQ(settings_path(), std::filesystem::path(home) / ".config/korvanex/korvanex.conf");
    }
}

}  // namespace
