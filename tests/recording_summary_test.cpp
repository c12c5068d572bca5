// What a replay says a recorded game achieved (--summary), on the golden recordings: each
// says truly what its run held, and "exact" only when every checkpoint matched.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/simulator.h"
#include "recording/recording.h"
#include "test_machine.h"

namespace {

const std::filesystem::path& recordings = recordings_directory;

// Keeps the two streams apart: the summary is expected alone in output, and messages about the
// replay in errors.
struct Summary {
    int status = 0;
    std::string output, errors;
};

// Replays a recording with --summary and adds any further options at the end. The summary goes to
// the third argument of run_simulator, which the other replay tests leave out.
Summary summarise(const std::filesystem::path& file, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--replay", file.string(), "--summary"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    SimulatorOptions options = parse_simulator_options(arguments);
    options.data_directory = data_directory;
    std::ostringstream output, errors;
    Summary summary;
    summary.status = run_simulator(options, errors, output);
    summary.output = output.str();
    summary.errors = errors.str();
    return summary;
}

// Looks for pieces of the JSON and not for the whole text, so each case names only what matters in
// its run. A piece that ends in "]" also fixes the end of the wave list. Neighbouring strings
// without a comma between them are one piece. The furthest wave is counted from code 48: code 51
// gives 4 and code 99 gives 52, while the practice run with code 105 gives 0.
TEST(RecordingSummary, EachGoldenRunSaysWhatItsPlayerAchieved) {
    const struct {
        const char* name;
        std::vector<std::string> holds;  // pieces of the one JSON object
    } cases[] = {
        {"final-wave-won",
         {R"("start":{"effects":true,"difficulty":3,"music":2,"bonus":false,"speed":400})",
          R"({"code":99,"outcome":"cleared"},{"code":48,"outcome":"left"}])",
          R"("furthest_wave":52,"won":true,"practice_completed":false,"f3_loads":[99,99,99])"}},
        {"menu-and-settings",
         {R"("waves":[{"code":48,"outcome":"left"}])", R"("music":4)", R"("f5_speeds":[408])",
          R"("exit":true,"exit_status":1)"}},
        {"novice-waves",
         {R"("waves":[{"code":48,"outcome":"cleared"},{"code":49,"outcome":"cleared"},)"
          R"({"code":50,"outcome":"cleared"},{"code":51,"outcome":"left"}])",
          R"("furthest_wave":4,"won":false)", R"("exit":false,"exit_status":null)"}},
        {"practice-course",
         {R"("difficulty":4)", R"("speed":411)", R"("waves":[{"code":105,"outcome":"left"}])",
          R"("furthest_wave":0)"}},
        {"save-and-load",
         {R"({"code":48,"outcome":"cleared"},{"code":49,"outcome":"left"})",
          R"({"code":48,"outcome":"lost"}])", R"("f3_loads":[48,48])"}},
        {"novice-whole-game",
         {R"("difficulty":3)",
          R"({"code":98,"outcome":"cleared"},{"code":99,"outcome":"cleared"}])",
          R"("furthest_wave":52,"won":true,"practice_completed":false)"}},
        {"practice-whole-course",
         {R"("difficulty":4)", R"({"code":114,"outcome":"lost"},{"code":114,"outcome":"cleared"}])",
          R"("won":false,"practice_completed":true)"}},
        {"every-difficulty",
         {R"("difficulty":2)", R"({"code":48,"outcome":"lost"},{"code":105,"outcome":"left"}])"}},
        {"star-master",
         {R"("difficulty":0)", R"("speed":330)",
          R"("waves":[{"code":48,"outcome":"lost"},{"code":48,"outcome":"lost"},)"
          R"({"code":48,"outcome":"lost"}])"}},
    };
    for (const auto& c : cases) {
        const Summary summary = summarise(recordings / (std::string(c.name) + ".kxr"));
        EXPECT_EQ(summary.status, 0) << c.name << ": " << summary.errors;
        const std::string& json = summary.output;
        // The beginning and end are fixed, and only the game's version after the opening is left
        // open, so a new version does not break the test.
        EXPECT_EQ(json.rfind(R"({"format_version":3,"game_version":")", 0), 0u) << json;
        EXPECT_NE(json.find(R"("machine":"virtual","program":"")"), std::string::npos) << json;
        EXPECT_TRUE(json.ends_with("\"exact\":true}\n")) << c.name << ": " << json;
        // Together with the ending checked above, a single newline means that the output is
        // exactly one line.
        EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1) << c.name;
        for (const std::string& piece : c.holds)
            EXPECT_NE(json.find(piece), std::string::npos) << c.name << " lacks " << piece << "\n"
                                                           << json;
    }
}

// Separates the two results: "exact" tells whether the whole recording matched, and the status
// whether the replay failed. A replay that --until stops early has found no difference and returns
// 0, but it has not seen every checkpoint and so is not exact.
TEST(RecordingSummary, ExactOnlyWhenEveryCheckpointMatchedAndTheStatusIsTheReplays) {
    ScratchDirectory scratch;
    platform::Recording changed = platform::load_recording(recordings / "novice-waves.kxr");
    // One bit in the middle checkpoint's sound is enough. The changed copy is saved in the scratch
    // directory, so the golden recording stays as it is.
    changed.checkpoints[changed.checkpoints.size() / 2].sound ^= 1;
    const auto file = scratch.path() / "changed.kxr";
    ASSERT_TRUE(platform::save_recording(file, changed));
    const struct {
        const char* what;
        std::filesystem::path file;
        std::vector<std::string> more;
        int status;
        const char* ends;
    } cases[] = {
        {"out of step", file, {}, 3, "\"exact\":false}\n"},
        {"stopped first by --until",
         recordings / "novice-waves.kxr",
         {"--until", "30"},
         0,
         "\"exact\":false}\n"},
    };
    for (const auto& c : cases) {
        const Summary summary = summarise(c.file, c.more);
        EXPECT_EQ(summary.status, c.status) << c.what << ": " << summary.errors;
        EXPECT_TRUE(summary.output.ends_with(c.ends)) << c.what << ": " << summary.output;
    }
    // A summary describes a replay, so the option is refused without a recording to replay.
    EXPECT_THROW(parse_simulator_options({"--summary"}), UsageError);
}

}  // namespace
