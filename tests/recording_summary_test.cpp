// What a replay says a recorded game achieved (--summary): each golden recording's summary is
// the one kept beside it (NAME.summary.json, written by scripts/make-golden-recordings), and a
// recording tampered with through the format's own writer never has a replay prove what did
// not happen: what the file only claims stays under "claimed", and whatever it changes that
// the replay proves is a difference (status 3) or a refusal (status 2).

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/recorded_game.h"
#include "app/simulator.h"
#include "recording/recorder.h"
#include "recording/recording.h"
#include "shell/outer_loop.h"
#include "test_machine.h"

namespace {

using nlohmann::json;
using platform::Recording;

// A short name for the directory of golden recordings; the tests read from it and write their
// changed copies elsewhere.
const std::filesystem::path& recordings = recordings_directory;

struct Summary {
    int status = 0;
    std::string output, errors;
    // Parses without exceptions. Text that is not JSON gives a discarded value, for which
    // is_object() is false, so the tests can fail with the output shown instead of by a throw.
    json parsed() const { return json::parse(output, nullptr, false); }
};

// Output and errors go to separate streams because the tests judge them apart: the summary is
// output, while differences and refusals are errors. Further arguments, such as a time limit, are
// added after the usual ones.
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

// The ending is cut off so that the sets for two endings can be compared: "final-wave-won.kxr" and
// "final-wave-won.summary.json" both give "final-wave-won".
std::set<std::string> names_with(const std::string& ending) {
    std::set<std::string> names;
    for (const std::string& name : names_in(recordings))
        if (name.ends_with(ending)) names.insert(name.substr(0, name.size() - ending.size()));
    return names;
}

TEST(RecordingSummary, EachGoldenRunSaysWhatItsSummaryFileHolds) {
    // Fatal, because a recording without a summary file, or a summary without its recording, would
    // make the loop below fail in a less telling way.
    ASSERT_EQ(names_with(".kxr"), names_with(".summary.json"))
        << "make them again: scripts/make-golden-recordings";
    for (const std::string& name : names_with(".kxr")) {
        const Summary summary = summarise(recordings / (name + ".kxr"));
        EXPECT_EQ(summary.status, 0) << name << ": " << summary.errors;
        EXPECT_EQ(summary.errors, "") << name;
        // The summary is one line of JSON with a newline at its end, so that a program can read it
        // as one record.
        EXPECT_EQ(std::count(summary.output.begin(), summary.output.end(), '\n'), 1) << name;
        const Bytes kept = read_file(recordings / (name + ".summary.json"));
        const json expected = json::parse(kept.begin(), kept.end(), nullptr, false);
        const json seen = summary.parsed();
        ASSERT_TRUE(seen.is_object()) << name << ": " << summary.output;
        EXPECT_EQ(seen, expected)
            << name << " differs from its summary file: " << json::diff(expected, seen).dump()
            << "\n(if the game was meant to change, make the recordings again: "
               "scripts/make-golden-recordings, and read the summaries' diff)";
        // Checked apart from the comparison: a summary file that itself held a replay out of step
        // would match such a replay and pass.
        EXPECT_EQ(seen["exact"], true) << name;
    }
}

// A golden recording changed in memory and written by the format's own writer, with every
// check it carries made again, as anyone can make one.
std::filesystem::path tampered(const ScratchDirectory& scratch, const std::string& name,
                               const std::function<void(Recording&)>& change) {
    Recording recording = platform::load_recording(recordings / (name + ".kxr"));
    change(recording);
    // Numbers the files, as one golden recording is changed in several ways and the copies must
    // exist side by side until the cases are run. The first might be "novice-waves-1.kxr" and the
    // next "final-wave-won-2.kxr".
    static int made = 0;
    const auto file = scratch.path() / (name + "-" + std::to_string(++made) + ".kxr");
    EXPECT_TRUE(platform::save_recording(file, recording));
    return file;
}

// A run of the whole game recorded as the window keeps it, a part a second, and the file as a
// kill during the writing of its last part leaves it: that part half written.
struct KilledRun {
    std::filesystem::path whole, killed;
};
KilledRun killed_while_kept(const ScratchDirectory& scratch) {
    constexpr const char* keys =
        "0.3 down ENTER\n1.5 up ENTER\n11 tap SPACE\n13 down LEFT\n14 up LEFT\n15 tap SPACE\n"
        "16 down RIGHT\n19 up RIGHT\n";
    // Needed only during the run. It is removed on return, and the two files the caller uses are
    // in its own scratch directory.
    ScratchDirectory player;
    platform::Recorder recorder(recording_start(platform::RecordedMachine::virtual_machine,
                                                1'000'000'000, player.path(), data_directory),
                                game_state_digests());
    std::vector<Bytes> parts;
    recorder.keep_while_recording([&](std::vector<std::uint8_t> part) { parts.push_back(part); });
    platform::VirtualSetup setup = in_directory(player.path(), data_directory);
    setup.keys = platform::parse_key_script(keys);
    setup.until = seconds(20);
    platform::VirtualMachine machine(std::move(setup));
    machine.attach_tap(&recorder);
    game = GameState{};
    machine.run(game_main);
    Bytes whole, killed;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        whole.insert(whole.end(), parts[i].begin(), parts[i].end());
        // With 20 parts, numbers 0 to 17 are written whole, number 18 is cut to half its bytes and
        // number 19 is left out. The last part is the one made when the run stops, which a killed
        // run does not get to.
        const std::size_t kept = i + 2 < parts.size() ? parts[i].size() : parts[i].size() / 2;
        if (i + 1 < parts.size())
            killed.insert(killed.end(), parts[i].begin(),
                          parts[i].begin() + static_cast<std::ptrdiff_t>(kept));
    }
    const KilledRun run = {scratch.path() / "whole.kxr", scratch.path() / "killed.kxr"};
    write_file(run.whole, whole);
    write_file(run.killed, killed);
    return run;
}

// Takes what the untouched recordings prove, then summarises changed copies and compares. Changes
// to mere claims must leave the proved part as it was with status 0; changes to what the replay
// checks must give status 3; and recordings it cannot start from must give status 2 with no
// summary.
TEST(RecordingSummary, ATamperedRecordingNeverHasItsReplayProveWhatDidNotHappen) {
    ScratchDirectory scratch;
    const auto proved_of = [](const std::string& name) {
        return summarise(recordings / (name + ".kxr")).parsed()["proved"];
    };
    const json menu = proved_of("menu-and-settings"), waves = proved_of("novice-waves"),
               won = proved_of("final-wave-won");
    // The cases rest on these two facts. "Not won" later means something only if the untouched run
    // is won, and making the exit status 0 is a change only if it was 1.
    ASSERT_EQ(won["won"], true);
    ASSERT_EQ(menu["exit_status"], 1);
    const KilledRun killed = killed_while_kept(scratch);
    const json killed_s_whole = summarise(killed.whole).parsed()["proved"];

    // The changed files are made while this table is built, before the first case runs. A null
    // said means that no message is expected, a null proved that the proved part is not compared,
    // and a null holds that there is nothing more to check.
    const struct {
        const char* what;
        std::filesystem::path file;
        int status;
        const char* said;    // what its one line of message says
        const json* proved;  // what the replay proves, when it is the untampered run's
        std::function<void(const json&)> holds;  // what else the summary says
    } cases[] = {
        {"the end time made 500 s",
         tampered(scratch, "novice-waves", [](Recording& r) { r.end_time = 500'000'000'000; }), 0,
         nullptr, &waves, [](const json& s) { EXPECT_EQ(s["claimed"]["seconds"], 500.0); }},
        {"the machine said to be the window",
         tampered(scratch, "final-wave-won",
                  [](Recording& r) { r.machine = platform::RecordedMachine::real_machine; }),
         0, nullptr, &won, [](const json& s) { EXPECT_EQ(s["claimed"]["machine"], "real"); }},
        {"another build",
         tampered(scratch, "final-wave-won", [](Recording& r) { r.build = "0123456789ab"; }), 0,
         nullptr, &won, [](const json& s) { EXPECT_EQ(s["claimed"]["build"], "0123456789ab"); }},
        {"a key's time an hour later",
         tampered(scratch, "novice-waves",
                  [](Recording& r) {
                      // The keys from the middle on are all moved by the same hour, so their times
                      // stay in order. The proved part must not change, which shows that the
                      // replay does not deliver keys by these times.
                      for (std::size_t i = r.keys.size() / 2; i < r.keys.size(); ++i)
                          r.keys[i].time += 3'600'000'000'000;
                  }),
         0, nullptr, &waves, nullptr},
        // The end's checkpoint heard the speaker since the one before: the whole run, now.
        {"every checkpoint but the end's dropped",
         tampered(scratch, "final-wave-won", [](Recording& r) { r.checkpoints.clear(); }), 3,
         "out of step at the end (", &won,
         [](const json& s) { EXPECT_EQ(s["checkpoints_compared"], 1) << "the end's alone"; }},
        {"the recorded exit status made 0",
         tampered(scratch, "menu-and-settings", [](Recording& r) { r.exit_status = 0; }), 3,
         "out of step at the end (", nullptr,
         [](const json& s) {
             EXPECT_EQ(s["proved"]["exit"], true);
             // The summary gives the status that the replayed game ended with and not the one in
             // the file. The disagreement between the two is what puts the end out of step.
             EXPECT_EQ(s["proved"]["exit_status"], 1) << "the replay's own";
         }},
        {"a reading of the clock changed",
         tampered(scratch, "final-wave-won", [](Recording& r) { r.clock.front().seconds += 1; }), 3,
         "out of step at checkpoint ", nullptr,
         [](const json& s) { EXPECT_EQ(s["proved"]["won"], false) << "not reached"; }},
        {"more readings of the clock than the game made",
         tampered(scratch, "novice-waves",
                  [](Recording& r) {
                      // The replay never asks for these five extra readings, so nothing differs
                      // along the way and it only shows at the end that some are left over.
                      r.clock.push_back({r.clock.back().seconds + 1, 5});
                  }),
         3, "out of step at the end (", nullptr, nullptr},
        {"a data file kept as a state file",
         tampered(scratch, "final-wave-won",
                  [](Recording& r) {
                      // Only the game's own state files may be laid out for a replay. Another name
                      // is refused before anything runs, so a recording cannot bring its own
                      // version of a data file.
                      r.state_files.push_back({"waves.rkk", Bytes{'!'}});
                  }),
         2, "the recording keeps a file named 'waves.rkk', which is none of the game's state files",
         nullptr, nullptr},
        {"a state file dropped",
         tampered(scratch, "final-wave-won", [](Recording& r) { r.state_files.pop_back(); }), 2,
         "the recording does not say whether ", nullptr, nullptr},
        {"cut short, as a kill leaves it", killed.killed, 0, nullptr, nullptr,
         [&](const json& s) {
             EXPECT_EQ(s["claimed"]["kept_to_the_end"], false);
             // The shortened file proves less game time than the whole one, though its replay is
             // exact as far as it goes, hence status 0.
             EXPECT_LT(s["proved"]["game_seconds"], killed_s_whole["game_seconds"]);
             EXPECT_LT(s["claimed"]["seconds"], 20.0);
             // The run lasted 20 s. Without the final part and the half-written one before it, the
             // file should still reach at least 18 s.
             EXPECT_GE(s["claimed"]["seconds"], 18.0) << "a kill loses about a second at most";
         }},
    };
    for (const auto& c : cases) {
        const Summary summary = summarise(c.file);
        EXPECT_EQ(summary.status, c.status) << c.what << ": " << summary.errors;
        if (c.said) {
            EXPECT_NE(summary.errors.find(c.said), std::string::npos)
                << c.what << ": " << summary.errors;
            // Exactly one line, so that a replay out of step reports its first difference and not
            // a string of later ones that follow from it.
            EXPECT_EQ(std::count(summary.errors.begin(), summary.errors.end(), '\n'), 1)
                << c.what << ": " << summary.errors;
        } else {
            EXPECT_EQ(summary.errors, "") << c.what;
        }
        // A refusal comes before the replay starts, so there is no summary to parse and the checks
        // below do not apply.
        if (c.status == 2) {
            EXPECT_EQ(summary.output, "") << c.what << ": nothing was replayed";
            continue;
        }
        const json seen = summary.parsed();
        ASSERT_TRUE(seen.is_object()) << c.what << ": " << summary.output;
        EXPECT_EQ(seen["exact"], c.status == 0) << c.what;
        if (c.proved) {
            EXPECT_EQ(seen["proved"], *c.proved) << c.what;
        }
        // Calling an empty std::function throws, so the cases without further checks are passed
        // by.
        if (c.holds) c.holds(seen);
    }
}

TEST(RecordingSummary, AReplayStoppedFirstProvesOnlyWhatItReached) {
    const Summary summary = summarise(recordings / "menu-and-settings.kxr", {"--until", "5"});
    // Being stopped by the time limit is not a difference, so the status is 0. Only "exact" tells
    // that the replay did not reach the recording's end.
    EXPECT_EQ(summary.status, 0) << summary.errors;
    const json seen = summary.parsed();
    EXPECT_EQ(seen["exact"], false);
    EXPECT_EQ(seen["proved"]["exit"], false) << "the replay never reached EXIT";
    // Null and not a number: a 0 here could be taken for a game that exited with status 0.
    EXPECT_EQ(seen["proved"]["exit_status"], nullptr);
    EXPECT_LE(seen["proved"]["game_seconds"].get<double>(), 5.0);
    // A summary tells of a replay, so asking for one without --replay is refused while the options
    // are parsed.
    EXPECT_THROW(parse_simulator_options({"--summary"}), UsageError);
}

}  // namespace
