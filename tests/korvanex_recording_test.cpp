// The window program's recording options: --record, --replay and --seek taken from the command
// line, and where the last run is kept.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/korvanex_recording.h"
#include "environment_setting.h"

namespace {

// The options are removed from the caller's vector together with their values; an unknown word
// such as --x stays there and is no error.
TEST(KorvanexRecordingOptions, TakesItsOwnOptionsAndLeavesTheRest) {
    std::vector<std::string> arguments = {"--fullscreen", "--record", "a.kxr", "--x"};
    const RecordingChoice choice = take_recording_options(arguments);
    EXPECT_EQ(choice.record, std::filesystem::path("a.kxr"));
    EXPECT_FALSE(choice.replay);
    EXPECT_EQ(arguments, (std::vector<std::string>{"--fullscreen", "--x"}));

    std::vector<std::string> watching = {"--seek", "wave:30", "--replay", "b.kxr"};
    const RecordingChoice watch = take_recording_options(watching);
    EXPECT_EQ(watch.replay, std::filesystem::path("b.kxr"));
    ASSERT_TRUE(watch.seek);
    EXPECT_EQ(watch.seek->wave, 30);
    EXPECT_TRUE(watching.empty());

    // Refused are an option without its value, one given twice, recording together with replaying,
    // a seek without a replay, and a seek whose place is not accepted, such as wave:53 or 5:3.
    const std::vector<std::vector<std::string>> refused = {
        {"--replay"},
        {"--record", "a", "--record", "b"},
        {"--record", "a", "--replay", "b"},
        {"--seek", "5:30"},
        {"--record", "a", "--seek", "5:30"},
        {"--replay", "a", "--seek"},
        {"--replay", "a", "--seek", "wave:53"},
        {"--replay", "a", "--seek", "5:3"},
        {"--replay", "a", "--seek", "1", "--seek", "2"}};
    // Each list is copied, since the call takes a vector it may change; the words are joined
    // beforehand so that a failure shows the line as given.
    for (std::vector<std::string> bad : refused) {
        std::string line;
        for (const std::string& word : bad)
            line += word + " ";
        EXPECT_THROW(take_recording_options(bad), RecordingUsageError) << line;
    }
}

TEST(KorvanexRecordingOptions, TheLastRunIsKeptInTheStateDirectory) {
    // Both settings are named locals, so they still stand when last_run_file reads the
    // environment. A nullptr is the case of a variable that is not set.
    const auto with = [](const char* state, const char* home) {
        const EnvironmentSetting state_setting("XDG_STATE_HOME", state);
        const EnvironmentSetting home_setting("HOME", home);
        return last_run_file();
    };
    EXPECT_EQ(with("/s", "/h"), "/s/korvanex/last.kxr");
    EXPECT_EQ(with(nullptr, "/h"), "/h/.local/state/korvanex/last.kxr");
    EXPECT_EQ(with("relative", "/h"), "/h/.local/state/korvanex/last.kxr")
        << "a relative XDG_STATE_HOME is to be ignored";
    // With neither variable there is no place to keep the run, and the path is empty.
    EXPECT_EQ(with(nullptr, nullptr), "");
}

}  // namespace
