// What recordings cost: the size of a recorded ten-minute game, how fast it replays headless
// with its checkpoints checked, how many bytes keeping a run on disk writes a minute of play
// (the same for a short run as a long one), and how much more processor time play in the
// window takes while it is recorded.
//
//   recording_bench [SECONDS]     SECONDS of play in the window each way (default 10); CI-like
//                                 runs use SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "app/real_game.h"
#include "app/recorded_game.h"
#include "bench_play.h"
#include "platform/virtual/virtual_machine.h"
#include "play/peligame.h"
#include "recording/recorded_files.h"
#include "recording/recorder.h"
#include "recording/recording_writer.h"
#include "recording/replayer.h"
#include "shell/outer_loop.h"
#include "shell/start_up.h"
#include "state/game_state.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Minutes of a player: ENTER through the speed screen and the logo, GAME once the intro has
// run, then moving and firing all the time, with CTRL now and then to play the wave again after
// a GAME OVER.
std::string minutes_of_keys(int minutes) {
    std::mt19937 random(10);
    std::string script = "0.3 down ENTER\n1.5 up ENTER\n11 tap SPACE\n";
    for (double t = 12; t < 60.0 * minutes;) {
        const char* key = random() % 2 ? "LEFT" : "RIGHT";
        const double held = 0.1 + static_cast<double>(random() % 800) / 1000;
        script += std::to_string(t) + " down " + key + "\n";
        for (double shot = t + 0.05; shot < t + held; shot += 0.2)
            script += std::to_string(shot) + " tap SPACE\n";
        script += std::to_string(t + held) + " up " + key + "\n";
        t += held + static_cast<double>(random() % 500) / 1000;
        if (random() % 8 == 0) script += std::to_string(t) + " tap CTRL\n";
        t += 0.15;
    }
    return script;
}

// What a recorded run of so many minutes kept on disk as it went, once a second as the window
// keeps it: every part handed to the writer.
struct KeptRun {
    platform::Recording recording;
    std::vector<std::size_t> parts;
};

KeptRun record_minutes(const std::filesystem::path& directory, int minutes) {
    platform::Recorder recorder(recording_start(platform::RecordedMachine::virtual_machine,
                                                1'000'000'000, directory, KORVANEX_SOURCE_DATA_DIR),
                                game_state_digests());
    KeptRun run;
    recorder.keep_while_recording(
        [&](std::vector<std::uint8_t> part) { run.parts.push_back(part.size()); });
    platform::VirtualSetup setup;
    setup.machine.current_directory = directory;
    setup.machine.data_directory = KORVANEX_SOURCE_DATA_DIR;
    setup.keys = platform::parse_key_script(minutes_of_keys(minutes));
    setup.until = std::int64_t{60'000'000'000} * minutes;
    platform::VirtualMachine machine(std::move(setup));
    machine.attach_tap(&recorder);
    game = GameState{};
    machine.run(game_main);
    run.recording = recorder.recording();
    return run;
}

// Keeping a run on disk writes what is new since the last keeping, so the bytes a minute are
// the same however long the run: the last minutes of a long run cost what the first did.
void measure_keeping() {
    const auto directory = std::filesystem::temp_directory_path() / "korvanex-recording-bench";
    for (const int minutes : {2, 10, 40}) {
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        const KeptRun run = record_minutes(directory, minutes);
        std::size_t written = 0;
        for (const std::size_t part : run.parts)
            written += part;
        // The last minute alone, a keeping a second.
        std::size_t last_minute = 0;
        for (std::size_t i = run.parts.size() > 60 ? run.parts.size() - 60 : 0;
             i < run.parts.size(); ++i)
            last_minute += run.parts[i];
        std::printf(
            "kept on disk while it ran, a %d-minute game wrote %zu bytes in %zu keepings: "
            "%.0f bytes a minute of play, %zu in its last minute (target: the same for every "
            "length)\n",
            minutes, written, run.parts.size(), static_cast<double>(written) / minutes,
            last_minute);
    }
    std::filesystem::remove_all(directory);
}

void measure_replay() {
    const auto directory = std::filesystem::temp_directory_path() / "korvanex-recording-bench";
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const platform::Recording recording = record_minutes(directory, 10).recording;
    std::filesystem::remove_all(directory);
    std::printf(
        "a recorded 10-minute game: %zu bytes, %zu keyboard bytes, %zu checkpoints "
        "(target: under 64 KB, 65536 bytes)\n",
        platform::encode_recording(recording).size(), recording.keys.size(),
        recording.checkpoints.size());

    double best = 0, fastest = 0;
    std::uint64_t frames = 0;
    for (int round = 0; round < 3; ++round) {
        platform::ReplayDirectory replay_directory(recording.state_files, state_file_names());
        platform::VirtualSetup setup;
        setup.machine.current_directory = replay_directory.path();
        setup.machine.data_directory = KORVANEX_SOURCE_DATA_DIR;
        platform::VirtualMachine machine(std::move(setup));
        platform::Replayer replayer(recording, game_state_digests());
        machine.attach_tap(&replayer);
        game = GameState{};
        const auto start = Clock::now();
        machine.run(game_main);
        const double wall = seconds_since(start);
        if (replayer.outcome() != platform::Replayer::Outcome::exact)
            std::printf("the replay went wrong: %s\n", replayer.message().c_str());
        frames = replayer.frames();
        best = std::max(best, static_cast<double>(frames) / wall);
        fastest = round == 0 ? wall : std::min(fastest, wall);
    }
    std::printf(
        "its replay headless, every checkpoint checked: %llu frames in %.3f s, %.0f frames/s "
        "(target: under 0.5 s)\n",
        static_cast<unsigned long long>(frames), fastest, best);
}

// The processor's share of one core for play in the window, recorded or not.
double play_in_the_window(double seconds, bool recorded) {
    const auto file = std::filesystem::temp_directory_path() / "korvanex-recording-bench.kxr";
    platform::Recorder recorder(
        recording_start(platform::RecordedMachine::real_machine, 0, ".", KORVANEX_SOURCE_DATA_DIR),
        game_state_digests());
    std::optional<platform::RecordingWriter> writer;
    if (recorded) writer.emplace(file);
    recorder.keep_while_recording(
        [&](std::vector<std::uint8_t> part) { writer->append(std::move(part)); });
    RealGameOptions options;
    options.program = frame_loop;
    options.data_directory = KORVANEX_SOURCE_DATA_DIR;
    if (recorded) options.tap = &recorder;
    double start_cpu = 0;
    auto start_wall = Clock::now();
    options.started = [&](std::uint32_t) {
        start_cpu = processor_seconds();
        start_wall = Clock::now();
        close_window_after(seconds);
    };
    run_real_game(options);
    const double share = (processor_seconds() - start_cpu) / seconds_since(start_wall);
    if (writer) writer->finish();
    std::filesystem::remove(file);
    return share;
}

// The recorder's own work a play frame, apart from everything else: play frames with no delay
// on the virtual machine, with and without it.
double recorder_microseconds_a_frame() {
    const auto frames_a_second = [](bool recorded) {
        platform::VirtualSetup setup;
        setup.machine.data_directory = KORVANEX_SOURCE_DATA_DIR;
        platform::VirtualMachine machine(std::move(setup));
        platform::Recorder recorder(platform::Recording{}, game_state_digests());
        if (recorded) machine.attach_tap(&recorder);
        game = GameState{};
        double rate = 0;
        machine.run([&] {
            set_up_wave(97);
            game.nopee = 1;  // a delay a frame, as in play, of almost no time
            const int frames = 200'000;
            const auto start = Clock::now();
            for (int i = 0; i < frames; ++i) {
                game.enu = 5;
                play_frame();
            }
            rate = frames / seconds_since(start);
        });
        return rate;
    };
    double plain = 0, recorded = 0;
    for (int round = 0; round < 3; ++round) {
        plain = std::max(plain, frames_a_second(false));
        recorded = std::max(recorded, frames_a_second(true));
    }
    return 1e6 / recorded - 1e6 / plain;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::stod(argv[1]) : 10;
    measure_replay();
    measure_keeping();
    const double plain = play_in_the_window(seconds, false);
    const double recorded = play_in_the_window(seconds, true);
    std::printf("play in the window for %.0f s: %.2f %% of one core, recorded %.2f %%\n", seconds,
                100 * plain, 100 * recorded);
    // The difference of two such runs is mostly noise; the recorder's own work, measured
    // apart, against the processor time of a frame in the window says what it costs.
    const double per_frame = recorder_microseconds_a_frame();
    const double frame_in_the_window = plain * 40'000;  // microseconds of a 40 ms frame
    std::printf(
        "the recorder's own work: %.2f us a play frame, %.2f %% more than a frame in "
        "the window takes (target: under 1 %%)\n",
        per_frame, 100 * per_frame / frame_in_the_window);
    return 0;
}
