// Exactness across the machines: a run in the window (SDL's dummy drivers) with keys at
// irregular real times replays on the virtual machine with every checkpoint equal, and a
// simulated run replays in the window the same way.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <thread>

#include "app/korvanex_recording.h"
#include "app/real_game.h"
#include "app/recorded_game.h"
#include "environment_setting.h"
#include "platform/recording/recorded_files.h"
#include "platform/recording/recorder.h"
#include "platform/recording/replayer.h"
#include "shell/korvanex.h"
#include "test_machine.h"
#include "window_events.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Recording;
using platform::Replayer;

struct TimedKey {
    double seconds;  // real seconds from the window's opening
    SDL_Scancode key;
    bool down;
};

// Types the keys at their real times, then closes the window at `quit` seconds (if given).
class Player {
  public:
    void play(std::uint32_t window, std::vector<TimedKey> keys, double quit) {
        thread_ = std::thread([window, keys = std::move(keys), quit] {
            const auto start = Clock::now();
            const auto at = [&](double seconds) {
                std::this_thread::sleep_until(
                    start + std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6)));
            };
            for (const TimedKey& key : keys) {
                at(key.seconds);
                push_key(key.key, key.down, window);
            }
            if (quit > 0) {
                at(quit);
                push_quit();
            }
        });
    }
    ~Player() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};

class RecordingsAcrossMachines : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    RealGameOptions window_options() {
        RealGameOptions options;
        options.data_directory = data_directory;
        options.current_directory = player_directory.path();
        return options;
    }

    static std::pair<Replayer::Outcome, std::string> replay_headless(Recording recording) {
        platform::ReplayDirectory directory(recording.state_files);
        platform::VirtualMachine machine(in_directory(directory.path(), data_directory));
        Replayer replayer(std::move(recording), game_state_digests());
        machine.attach_tap(&replayer);
        game = GameState{};
        machine.run(korvanex_main);
        return {replayer.outcome(), replayer.message()};
    }

    ScratchDirectory player_directory;
};

TEST(KorvanexRecordingOptions, TakesItsOwnOptionsAndLeavesTheRest) {
    std::vector<std::string> arguments = {"--fullscreen", "--record", "a.kxr", "--x"};
    const RecordingChoice choice = take_recording_options(arguments);
    EXPECT_EQ(choice.record, std::filesystem::path("a.kxr"));
    EXPECT_FALSE(choice.replay);
    EXPECT_EQ(arguments, (std::vector<std::string>{"--fullscreen", "--x"}));

    const std::vector<std::vector<std::string>> refused = {
        {"--replay"}, {"--record", "a", "--record", "b"}, {"--record", "a", "--replay", "b"}};
    for (std::vector<std::string> bad : refused)
        EXPECT_THROW(take_recording_options(bad), RecordingUsageError) << bad.front();
}

TEST(KorvanexRecordingOptions, TheLastRunIsKeptInTheStateDirectory) {
    const auto with = [](const char* state, const char* home) {
        const EnvironmentSetting state_setting("XDG_STATE_HOME", state);
        const EnvironmentSetting home_setting("HOME", home);
        return last_run_file();
    };
    EXPECT_EQ(with("/s", "/h"), "/s/korvanex/last.kxr");
    EXPECT_EQ(with(nullptr, "/h"), "/h/.local/state/korvanex/last.kxr");
    EXPECT_EQ(with("relative", "/h"), "/h/.local/state/korvanex/last.kxr")
        << "a relative XDG_STATE_HOME is to be ignored";
    EXPECT_EQ(with(nullptr, nullptr), "");
}

TEST_F(RecordingsAcrossMachines, ARunInTheWindowReplaysHeadlessWithEveryCheckpointEqual) {
    platform::Recorder recorder(
        recording_start(platform::RecordedMachine::real_machine, std::time(nullptr),
                        player_directory.path(), data_directory),
        game_state_digests());
    RealGameOptions options = window_options();
    options.tap = &recorder;
    Player player;
    options.started = [&](std::uint32_t window) {
        // CTRL on the speed screen measures the speed (the clock read for five seconds and
        // more); ENTER held across the logo's delay; SPACE chooses GAME after the intro; then
        // play, with LEFT held across many frames, short taps and keys together.
        player.play(window,
                    {{0.23, SDL_SCANCODE_LCTRL, true},
                     {0.41, SDL_SCANCODE_LCTRL, false},
                     {6.9, SDL_SCANCODE_RETURN, true},
                     {7.93, SDL_SCANCODE_RETURN, false},
                     {17.0, SDL_SCANCODE_SPACE, true},  // held, should the intro run late
                     {18.2, SDL_SCANCODE_SPACE, false},
                     {18.31, SDL_SCANCODE_LEFT, true},
                     {19.17, SDL_SCANCODE_LEFT, false},
                     {19.503, SDL_SCANCODE_SPACE, true},
                     {19.529, SDL_SCANCODE_SPACE, false},
                     {19.91, SDL_SCANCODE_RIGHT, true},
                     {20.07, SDL_SCANCODE_SPACE, true},
                     {20.071, SDL_SCANCODE_SPACE, false},
                     {20.64, SDL_SCANCODE_RIGHT, false},
                     {20.8, SDL_SCANCODE_Z, true},
                     {21.33, SDL_SCANCODE_Z, false}},
                    21.77);
    };
    Watchdog watchdog(std::chrono::seconds(40));
    EXPECT_EQ(run_real_game(options), 0);
    ASSERT_FALSE(watchdog.fired()) << "the run in the window did not end";
    EXPECT_GE(game.alienwave, 48) << "play never began";

    const Recording& recording = recorder.recording();
    EXPECT_EQ(recording.machine, platform::RecordedMachine::real_machine);
    EXPECT_GE(recording.clock.size(), 6u) << "the speed detection's seconds were not recorded";
    EXPECT_EQ(recording.keys.size(), 20u) << "every make and break code, grey keys with E0";
    EXPECT_GT(recording.checkpoints.size(), 1000u);
    const auto [outcome, message] = replay_headless(recording);
    EXPECT_EQ(outcome, Replayer::Outcome::exact) << message;
}

TEST_F(RecordingsAcrossMachines, ASimulatedRunReplaysInTheWindowWithEveryCheckpointEqual) {
    platform::Recorder recorder(
        recording_start(platform::RecordedMachine::virtual_machine, 1'000'000'000,
                        player_directory.path(), data_directory),
        game_state_digests());
    platform::VirtualSetup setup = in_directory(player_directory.path(), data_directory);
    setup.keys = platform::parse_key_script(
        "0.3 down CTRL\n0.4 up CTRL\n6.5 down ENTER\n7.5 up ENTER\n16 tap SPACE\n"
        "17 down LEFT\n17.6 up LEFT\n18 tap SPACE\n18.1 down RIGHT\n18.3 tap SPACE\n"
        "19 up RIGHT\n");
    setup.until = 20'000'000'000;
    {
        platform::VirtualMachine machine(std::move(setup));
        machine.attach_tap(&recorder);
        game = GameState{};
        machine.run(korvanex_main);
    }

    const Recording& recording = recorder.recording();
    platform::ReplayDirectory directory(recording.state_files);
    platform::ReplayControls controls;
    controls.speed = 4;  // and so the fast replay is tested too
    Replayer replayer(recording, game_state_digests(), &controls);
    RealGameOptions options = window_options();
    options.current_directory = directory.path();
    options.tap = &replayer;
    options.viewer_key = [](SDL_Scancode) { return true; };
    Watchdog watchdog(std::chrono::seconds(40));
    EXPECT_EQ(run_real_game(options), 0);
    ASSERT_FALSE(watchdog.fired()) << "the replay in the window did not end by itself";
    EXPECT_EQ(replayer.outcome(), Replayer::Outcome::exact) << replayer.message();
}

TEST_F(RecordingsAcrossMachines, TheViewersKeysNeverReachTheGameAndEscapeEndsTheReplay) {
    // A recording of a long wait on the speed screen.
    platform::Recorder recorder(
        recording_start(platform::RecordedMachine::virtual_machine, 1'000'000'000,
                        player_directory.path(), data_directory),
        game_state_digests());
    platform::VirtualSetup setup = in_directory(player_directory.path(), data_directory);
    setup.until = 60'000'000'000;
    {
        platform::VirtualMachine machine(std::move(setup));
        machine.attach_tap(&recorder);
        game = GameState{};
        machine.run(korvanex_main);
    }
    const auto file = player_directory.path() / "wait.kxr";
    ASSERT_TRUE(platform::save_recording(file, recorder.recording()));

    Player player;
    RealGameOptions options = window_options();
    options.started = [&](std::uint32_t window) {
        // ENTER and CTRL would end the wait in the game; the viewer's keys never reach it.
        player.play(window,
                    {{0.2, SDL_SCANCODE_RETURN, true},
                     {0.3, SDL_SCANCODE_RETURN, false},
                     {0.4, SDL_SCANCODE_SPACE, true},
                     {0.5, SDL_SCANCODE_SPACE, false},
                     {0.6, SDL_SCANCODE_SPACE, true},
                     {0.7, SDL_SCANCODE_LCTRL, true},
                     {0.8, SDL_SCANCODE_RIGHT, true},
                     {1.0, SDL_SCANCODE_ESCAPE, true}},
                    0);
    };
    RecordingChoice choice;
    choice.replay = file;
    std::ostringstream errors;
    const auto start = Clock::now();
    Watchdog watchdog(std::chrono::seconds(30));
    EXPECT_EQ(run_recorded_real_game(options, choice, errors), 0) << errors.str();
    EXPECT_FALSE(watchdog.fired()) << "ESC did not end the replay";
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(errors.str(), "");
    EXPECT_FALSE(std::filesystem::exists(player_directory.path() / "speed.spa"))
        << "the replay wrote into the player's directory";
}

}  // namespace
