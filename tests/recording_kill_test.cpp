// The run kept on disk while the game plays in the window (SDL's dummy drivers): killed at any
// moment, in the menu, in play or at a waiting screen, the file left replays exactly and holds
// the run to within a second of the kill.

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>

#include "app/korvanex_recording.h"
#include "app/real_game.h"
#include "app/recorded_game.h"
#include "child_process.h"
#include "recording/recorded_files.h"
#include "recording/replayer.h"
#include "shell/outer_loop.h"
#include "shell/start_up.h"
#include "test_machine.h"
#include "window_events.h"

namespace {

using platform::Recording;
using platform::Replayer;

// The speed 100: a frame lasts 10 ms, the intro 2.1 s, and a ship that never moves is lost
// about 2.7 s into the first wave.
const Bytes speed_100(100, '-');
// ENTER held through the speed screen and the logo, let go in the menu.
const std::vector<TimedKey> to_the_menu = {{0.2, SDL_SCANCODE_RETURN, true},
                                           {4.0, SDL_SCANCODE_RETURN, false}};

// The way to the menu, then more keys, in the order of their times.
std::vector<TimedKey> then(std::vector<TimedKey> more) {
    std::vector<TimedKey> keys = to_the_menu;
    keys.insert(keys.end(), more.begin(), more.end());
    std::stable_sort(keys.begin(), keys.end(),
                     [](const TimedKey& a, const TimedKey& b) { return a.seconds < b.seconds; });
    return keys;
}

// The game in the window, recording to `file`, until it is killed.
int play_recorded(const std::filesystem::path& directory, const std::filesystem::path& file,
                  const std::vector<TimedKey>& keys) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    RealGameOptions options;
    options.data_directory = data_directory;
    options.current_directory = directory;
    Player player;
    options.started = [&](std::uint32_t window) { player.play(window, keys, 0); };
    RecordingChoice choice;
    choice.record = file;
    std::ostringstream errors;
    return run_recorded_real_game(options, choice, errors);
}

// The recording on disk, when there is one that can be read.
std::optional<Recording> kept(const std::filesystem::path& file) {
    try {
        return platform::load_recording(file);
    } catch (const platform::RecordingError&) {
        return std::nullopt;
    }
}

std::pair<Replayer::Outcome, std::string> replay_headless(const Recording& recording) {
    platform::ReplayDirectory directory(recording.state_files, state_file_names());
    platform::VirtualMachine machine(in_directory(directory.path(), data_directory));
    Replayer replayer(recording, game_state_digests());
    machine.attach_tap(&replayer);
    game = GameState{};
    machine.run(game_main);
    return {replayer.outcome(), replayer.message()};
}

struct Case {
    const char* where;  // ctest's name for the test ends in it
    std::vector<TimedKey> keys;
    std::size_t key_bytes;  // the bytes of all the keys, as the game received them
    // How far past the last key's time the kept run must reach before the kill: on a screen
    // that waits, nothing more happens; in play, the frames go on and are kept every second.
    double reach_past_the_last_key;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.where;
}

// Each kill is a test of its own, so that they run side by side: each plays for seconds of
// real time.
class RecordingKill : public ::testing::TestWithParam<Case> {};

TEST_P(RecordingKill, AKilledRunLeavesARecordingThatReplaysToWithinASecondOfTheKill) {
    const Case& c = GetParam();
    ScratchDirectory dir;
    write_file(dir.path() / "speed.spa", speed_100);
    const std::filesystem::path file = dir.path() / "run.kxr";
    const pid_t child = start_child([&] { return play_recorded(dir.path(), file, c.keys); });
    ASSERT_GT(child, 0);

    // Kill it once the file holds every key and reaches far enough past the last one.
    std::optional<Recording> recording;
    const auto far_enough = [&] {
        recording = kept(file);
        if (!recording || recording->keys.size() != c.key_bytes) return false;
        const double last_key = static_cast<double>(recording->keys.back().time) / 1e9;
        const double end = static_cast<double>(recording->end_time) / 1e9;
        return end - last_key >= c.reach_past_the_last_key;
    };
    poll_until(far_enough, std::chrono::seconds(60));
    ::kill(child, SIGKILL);
    EXPECT_EQ(wait_for_child(child, 20), -1) << c.where << ": the game ended by itself";
    ASSERT_TRUE(far_enough())
        << c.where << ": the kept run never held every key and reached "
        << c.reach_past_the_last_key << " s past the last ("
        << (recording ? std::to_string(recording->keys.size()) + " bytes, to " +
                            std::to_string(static_cast<double>(recording->end_time) / 1e9) + " s"
                      : std::string("none kept"))
        << ")";

    const auto [outcome, message] = replay_headless(*recording);
    EXPECT_EQ(outcome, Replayer::Outcome::exact) << c.where << ": " << message;
}

INSTANTIATE_TEST_SUITE_P(
    , RecordingKill,
    ::testing::Values(
        Case{"InTheMenuWithTheCursorMoved",
             then({{4.5, SDL_SCANCODE_DOWN, true}, {4.6, SDL_SCANCODE_DOWN, false}}), 6, 0},
        Case{"InPlay", then({{4.5, SDL_SCANCODE_SPACE, true}, {4.6, SDL_SCANCODE_SPACE, false}}), 4,
             1.5},
        Case{"InThePause",
             then({{4.5, SDL_SCANCODE_SPACE, true},
                   {4.6, SDL_SCANCODE_SPACE, false},
                   {5.0, SDL_SCANCODE_ESCAPE, true},
                   {5.2, SDL_SCANCODE_ESCAPE, false}}),
             6, 0}));

}  // namespace
