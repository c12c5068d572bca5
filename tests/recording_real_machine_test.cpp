// Exactness across the machines: a run in the window (SDL's dummy drivers) with keys at
// irregular real times replays on the virtual machine with every checkpoint equal, and a
// simulated run replays in the window the same way.

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/korvanex_recording.h"
#include "app/real_game.h"
#include "app/recorded_game.h"
#include "app/replay_watch.h"
#include "display/frame_buffer.h"
#include "display/screens.h"
#include "display/sprites.h"
#include "environment_setting.h"
#include "input/keyboard.h"
#include "input/scan_codes.h"
#include "platform/runtime.h"
#include "play/peligame.h"
#include "play/wave_setup.h"
#include "recording/recorded_files.h"
#include "recording/recorder.h"
#include "recording/replay_viewer.h"
#include "recording/replayer.h"
#include "shell/outer_loop.h"
#include "shell/start_up.h"
#include "test_machine.h"
#include "window_events.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Recording;
using platform::Replayer;

// Each test gets a fresh fixture, and so an empty player_directory of its own. The game's state
// lives in the global `game`, shared by the runs of this process, so the helpers reset it before a
// simulated machine runs.
class RecordingsAcrossMachines : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before a run starts SDL, with overwriting on (the 1), so that a real display or
        // sound driver named in the environment is not used instead.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    // Returned by value: a test changes its own copy. Tests that drive a replay by hand must
    // replace current_directory with their ReplayDirectory's path.
    RealGameOptions window_options() {
        RealGameOptions options;
        options.data_directory = data_directory;
        options.current_directory = player_directory.path();
        return options;
    }

    // The program must be the one that was recorded, or the checkpoints have nothing to agree
    // with; game_main is only the default. The recording comes by value because the replayer takes
    // it over, which leaves the caller's copy whole for further use.
    static std::pair<Replayer::Outcome, std::string> replay_headless(
        Recording recording, const std::function<void()>& program = game_main) {
        // Built before the recording is moved into the replayer below: after the move its
        // state_files could no longer be relied on.
        platform::ReplayDirectory directory(recording.state_files, state_file_names());
        platform::VirtualMachine machine(in_directory(directory.path(), data_directory));
        Replayer replayer(std::move(recording), game_state_digests());
        machine.attach_tap(&replayer);
        // An earlier run in this process may have left its state here. The replay has to start
        // from a new state, as the recorded run did, or the digests would differ from the first
        // checkpoint on.
        game = GameState{};
        machine.run(program);
        return {replayer.outcome(), replayer.message()};
    }

    // The simulator's first seconds, recorded: the speed screen, which waits for a key.
    Recording simulated_run(std::int64_t until) {
        // Where the run in the window passes std::time(nullptr), a fixed number stands here, so
        // the recording does not depend on the day the test runs.
        platform::Recorder recorder(
            recording_start(platform::RecordedMachine::virtual_machine, 1'000'000'000,
                            player_directory.path(), data_directory),
            game_state_digests());
        platform::VirtualSetup setup = in_directory(player_directory.path(), data_directory);
        // Nanoseconds of the simulated machine's time: 3'000'000'000 ends the run after three
        // seconds. No keys are set, so nothing ends the wait earlier.
        setup.until = until;
        platform::VirtualMachine machine(std::move(setup));
        machine.attach_tap(&recorder);
        game = GameState{};
        machine.run(game_main);
        return recorder.recording();
    }

    // Stands for the player's own folder: runs start from its files, and tests look in it for what
    // a replay should or should not have written.
    ScratchDirectory player_directory;
};

// A few seconds of play: the random numbers seeded from the calendar, as the game seeds them,
// wave 48 at a frame every 40 ms with the calendar read every frame, until Z has gone down and
// up again.
void play_until_z_let_go() {
    // The exit codes tell the endings apart: 1 when the wave could not be set up, 2 when it ended
    // too early, and 0 only after Z went down and up. The tests expect 0.
    if (!set_up_one_wave({.code = 48, .speed = 400, .pictures = true})) platform::exit(1);
    bool z_pressed = false;
    while (play_frame()) {
        // The result is dropped on purpose: the call itself is what gives the recorder calendar
        // readings to keep and the replay readings to give back.
        platform::time();
        // Remembers that Z has been down at some frame. Without it the next line would find Z up
        // on the first frame and end the run at once.
        z_pressed = z_pressed || game.keybuffer[scan::z];
        if (z_pressed && !game.keybuffer[scan::z]) platform::exit(0);
    }
    platform::exit(2);
}

TEST_F(RecordingsAcrossMachines, ARunClearsTheStaleTemporariesOfTheLastRunAlone) {
    ScratchDirectory state;
    const std::filesystem::path folder = state.path() / "korvanex";
    std::filesystem::create_directories(folder);
    for (const char* name : {".last.kxr.AbC123", ".last.kxr.live01", ".other.kxr.AbC123"})
        write_file(folder / name, {1, 2, 3});
    // Another copy's write still going on holds its temporary locked.
    const int live = ::open((folder / ".last.kxr.live01").c_str(), O_RDONLY | O_CLOEXEC);
    // A flock belongs to this opening of the file, so the run, though in the same process, meets
    // the lock when it opens the file itself. It must be held until the run has returned.
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    // Sends the default recording into the scratch folder, so the test neither reads nor clears
    // the real one of whoever runs it.
    const EnvironmentSetting state_setting("XDG_STATE_HOME", state.path().c_str());
    RealGameOptions options = window_options();
    // A program that returns at once is enough: the clearing and the writing of last.kxr do not
    // depend on any play.
    options.program = [] {};
    std::ostringstream errors;
    // The empty choice names no file to record or replay, so the run keeps its default recording,
    // last.kxr. Only the unlocked temporary of that same name may go; the one for other.kxr stays
    // though nobody holds it.
    EXPECT_EQ(run_recorded_real_game(options, {}, errors), 0) << errors.str();
    ::close(live);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order; sorted, the names with a leading dot come before
    // last.kxr.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{".last.kxr.live01", ".other.kxr.AbC123", "last.kxr"}));
}

TEST_F(RecordingsAcrossMachines, ARunInTheWindowReplaysHeadlessWithEveryCheckpointEqual) {
    Recording start = recording_start(platform::RecordedMachine::real_machine, std::time(nullptr),
                                      player_directory.path(), data_directory);
    start.checkpoint_interval = 1;  // every frame compared
    platform::Recorder recorder(std::move(start), game_state_digests());
    RealGameOptions options = window_options();
    options.program = play_until_z_let_go;
    options.tap = &recorder;
    Player player;
    options.started = [&](std::uint32_t window) {
        // LEFT held across many frames, short taps, keys together, one press and release
        // within a millisecond.
        player.play(window,
                    {{0.31, SDL_SCANCODE_LEFT, true},
                     {1.17, SDL_SCANCODE_LEFT, false},
                     {1.503, SDL_SCANCODE_SPACE, true},
                     {1.529, SDL_SCANCODE_SPACE, false},
                     {1.91, SDL_SCANCODE_RIGHT, true},
                     {2.07, SDL_SCANCODE_SPACE, true},
                     {2.071, SDL_SCANCODE_SPACE, false},
                     {2.64, SDL_SCANCODE_RIGHT, false},
                     {2.8, SDL_SCANCODE_Z, true},
                     {3.33, SDL_SCANCODE_Z, false}},
                    0);
    };
    Watchdog watchdog(std::chrono::seconds(40));
    EXPECT_EQ(run_real_game(options), 0) << "the wave ended before Z was let go";
    // Stops the test here, since a run that had to be cut short leaves no recording worth
    // comparing.
    ASSERT_FALSE(watchdog.fired()) << "the run in the window did not end";

    const Recording& recording = recorder.recording();
    EXPECT_EQ(recording.machine, platform::RecordedMachine::real_machine);
    // The keys span more than three seconds, so the calendar moves on at least three times
    // wherever within a second the run begins.
    EXPECT_GE(recording.clock.size(), 3u) << "the calendar's seconds were not recorded";
    // SPACE and Z give six events of one byte each; LEFT and RIGHT give four events of two bytes,
    // E0 and the code: 6 + 8 = 14.
    EXPECT_EQ(recording.keys.size(), 14u) << "every make and break code, grey keys with E0";
    // At 40 ms a frame, 3.3 seconds hold about 80 frames, each with a checkpoint; 50 leaves room
    // for a slow machine.
    EXPECT_GE(recording.checkpoints.size(), 50u) << "fewer than 50 frames in 3.3 seconds";
    const auto [outcome, message] = replay_headless(recording, play_until_z_let_go);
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
    // One second past the last key, so the effects of every key are in the recording.
    setup.until = 20'000'000'000;
    {
        // The inner scope ends this machine before the window opens in the same process; the
        // recorder, declared outside, keeps what it recorded.
        platform::VirtualMachine machine(std::move(setup));
        machine.attach_tap(&recorder);
        game = GameState{};
        machine.run(game_main);
    }

    const Recording& recording = recorder.recording();
    platform::ReplayDirectory directory(recording.state_files, state_file_names());
    platform::ReplayControls controls;
    // At this speed the 20 recorded seconds take about five, well within the watchdog's 40.
    controls.speed_step = 2;  // four times as fast: and so the fast replay is tested too
    Replayer replayer(recording, game_state_digests(), &controls);
    RealGameOptions options = window_options();
    // The replay starts from the files the recorded run started with, and what it writes stays out
    // of the player's folder.
    options.current_directory = directory.path();
    options.tap = &replayer;
    options.viewer = [](platform::ViewerCommand) { return true; };
    Watchdog watchdog(std::chrono::seconds(40));
    EXPECT_EQ(run_real_game(options), 0);
    ASSERT_FALSE(watchdog.fired()) << "the replay in the window did not end by itself";
    EXPECT_EQ(replayer.outcome(), Replayer::Outcome::exact) << replayer.message();
}

TEST_F(RecordingsAcrossMachines, TheViewersKeysNeverReachTheGameAndEscapeEndsTheReplay) {
    // A recording of a long wait on the speed screen.
    const auto file = player_directory.path() / "wait.kxr";
    // A minute long, so a replay that is over within the 15 seconds allowed below was ended by ESC
    // and did not simply run out.
    ASSERT_TRUE(platform::save_recording(file, simulated_run(60'000'000'000)));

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
    // This run was given the player's folder as its current directory, so run_recorded_real_game
    // itself has to keep the replay's files elsewhere.
    EXPECT_FALSE(std::filesystem::exists(player_directory.path() / "speed.spa"))
        << "the replay wrote into the player's directory";
}

}  // namespace

namespace {

TEST_F(RecordingsAcrossMachines, AWatchedReplayAtItsEndWaitsForEscAndCanBeSoughtBack) {
    // Three seconds of a simulated run (the speed screen), watched from two seconds in.
    const Recording recording = simulated_run(3'000'000'000);
    platform::ReplayDirectory directory(recording.state_files, state_file_names());
    platform::ReplayControls controls;
    ReplayWatch watch(recording, game_main, directory, controls);
    watch.start_at({2.0, std::nullopt});
    platform::ReplayViewer viewer(controls);
    RealGameOptions options = window_options();
    options.current_directory = directory.path();
    // The watch runs the game itself, from the start or again after a seek, so no tap is set here.
    // It is captured by reference and must outlive the run.
    options.program = [&watch] { watch.run(); };
    options.viewer = [&viewer](platform::ViewerCommand command) { return viewer.command(command); };
    // Atomic because the main thread reads it before joining the viewer's thread. The plain flags
    // below are read only after the join, which makes their values visible.
    std::atomic<bool> escaped{false};
    bool ended = false, from_the_start = false, ended_again = false;
    std::thread viewer_thread;
    options.started = [&](std::uint32_t window) {
        // The keys come from a second thread while run_real_game holds the main one. `window` is
        // captured by value because this callback returns long before the thread is done with it.
        viewer_thread = std::thread([&, window] {
            const auto press = [window](SDL_Scancode key) {
                push_key(key, true, window);
                push_key(key, false, window);
            };
            ended = poll_until([&] { return controls.ended.load(); });
            press(SDL_SCANCODE_HOME);
            // All three conditions are needed: just after HOME the old end may still show, and
            // during a seek the position is not settled. Below one second cannot be the starting
            // point at two seconds, so the replay really went back.
            from_the_start = poll_until([&] {
                return !controls.ended.load() && !controls.seeking.load() &&
                       controls.position.load() < 1'000'000'000;
            });
            press(SDL_SCANCODE_END);
            ended_again = poll_until([&] { return controls.ended.load(); });
            // Set before ESC is pushed: if the run returns while this is still false, the replay
            // ended without waiting for the key.
            escaped = true;
            press(SDL_SCANCODE_ESCAPE);
        });
    };
    Watchdog watchdog(std::chrono::seconds(100));
    EXPECT_EQ(run_real_game(options), 0);
    EXPECT_TRUE(escaped.load()) << "the replay did not wait at its end for ESC";
    // The thread exists only if `started` was called; joining an empty one throws, and destroying
    // one not joined ends the process.
    if (viewer_thread.joinable()) viewer_thread.join();
    EXPECT_TRUE(ended) << "the replay never reached its end";
    EXPECT_TRUE(from_the_start) << "HOME at the end did not go back to the start";
    EXPECT_TRUE(ended_again) << "END did not go to the end";
    EXPECT_EQ(watch.outcome(), Replayer::Outcome::exact) << watch.message();
}

TEST_F(RecordingsAcrossMachines, F12WhileWatchingKeepsTheScreenshotInThePlayersFolder) {
    // A desktop without a pictures folder, where screenshots go to the game's folder: the
    // player's, not the replay's own, which goes when the replay ends.
    ScratchDirectory home;
    // An empty home and configuration folder keep the desktop settings of whoever runs the test
    // from naming a pictures folder.
    const EnvironmentSetting home_is("HOME", home.path().c_str()),
        config_is("XDG_CONFIG_HOME", home.path().c_str()), no_pictures("XDG_PICTURES_DIR", nullptr);
    const auto file = player_directory.path() / "run.kxr";
    ASSERT_TRUE(platform::save_recording(file, simulated_run(3'000'000'000)));
    // The recording lies in the same folder, so both the start and the end of the name are
    // checked.
    const auto screenshots = [this] {
        std::vector<std::string> found;
        for (const std::string& name : names_in(player_directory.path()))
            if (name.starts_with("korvanex-") && name.ends_with(".png")) found.push_back(name);
        return found;
    };
    bool saved = false;
    std::thread viewer;
    RealGameOptions options = window_options();
    options.started = [&](std::uint32_t window) {
        viewer = std::thread([&, window] {
            push_key(SDL_SCANCODE_F12, true, window);
            push_key(SDL_SCANCODE_F12, false, window);
            // ESC waits until the file is there, as it ends the replay and could overtake the
            // saving.
            saved = poll_until([&] { return !screenshots().empty(); });
            push_key(SDL_SCANCODE_ESCAPE, true, window);
            push_key(SDL_SCANCODE_ESCAPE, false, window);
        });
    };
    RecordingChoice choice;
    choice.replay = file;
    std::ostringstream errors;
    Watchdog watchdog(std::chrono::seconds(60));
    EXPECT_EQ(run_recorded_real_game(options, choice, errors), 0) << errors.str();
    if (viewer.joinable()) viewer.join();
    EXPECT_TRUE(saved) << "F12 saved no screenshot in the player's folder";
}

TEST_F(RecordingsAcrossMachines, AWatchedReplayOutOfStepSaysWhereAsTheSimulatorDoes) {
    // The window finds the difference as it reads the replay through, unseen and taking none of
    // its own time: it names the moment on the replay's time, as the simulator does.
    Recording recording = simulated_run(3'000'000'000);
    // With four or more, the middle one is at index 2 or later, so the difference comes after the
    // run has begun.
    ASSERT_GE(recording.checkpoints.size(), 4u);
    // One flipped bit in the recorded digest: the game still runs as before, but this checkpoint
    // can no longer match.
    recording.checkpoints[recording.checkpoints.size() / 2].state ^= 1;
    const auto [outcome, expected] = replay_headless(recording);
    ASSERT_EQ(outcome, Replayer::Outcome::out_of_step) << expected;
    // A time of 0.00 s would make the comparison at the end weak, since a window that lost the
    // replay's time could name the same moment.
    ASSERT_EQ(expected.find(" (0.00 s,"), std::string::npos) << expected;

    platform::ReplayDirectory directory(recording.state_files, state_file_names());
    platform::ReplayControls controls;
    ReplayWatch watch(recording, game_main, directory, controls);
    platform::ReplayViewer viewer(controls);
    RealGameOptions options = window_options();
    options.current_directory = directory.path();
    options.program = [&watch] { watch.run(); };
    options.viewer = [&viewer](platform::ViewerCommand command) { return viewer.command(command); };
    std::thread viewer_thread;
    options.started = [&](std::uint32_t window) {
        viewer_thread = std::thread([&, window] {
            // The result is not checked: even if the end never comes, ESC is still pushed so that
            // the run can finish and the outcome be compared.
            poll_until([&] { return controls.ended.load(); });
            push_key(SDL_SCANCODE_ESCAPE, true, window);
            push_key(SDL_SCANCODE_ESCAPE, false, window);
        });
    };
    Watchdog watchdog(std::chrono::seconds(60));
    EXPECT_EQ(run_real_game(options), 0);
    if (viewer_thread.joinable()) viewer_thread.join();
    EXPECT_EQ(watch.outcome(), Replayer::Outcome::out_of_step);
    EXPECT_EQ(watch.message(), expected);
}

}  // namespace
