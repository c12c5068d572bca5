// Seeking in a watched replay, on the window's machine (the real machine, without a window):
// how long reading the 20-minute golden game through takes before it is first shown, and how
// long each seek takes from the viewer's asking to the machine showing the target, forward
// (passing over from where it stands) and back (the game started again on the same machine and
// passed over from its start). Target: every seek well within a second.
//
//   seek_bench [RECORDING]    the golden novice-whole-game.kxr when not named

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "app/recorded_game.h"
#include "app/replay_watch.h"
#include "platform/sdl/real_machine.h"
#include "recording/recorded_files.h"
#include "recording/replay_viewer.h"
#include "shell/start_up.h"
#include "state/game_state.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path file =
        argc > 1 ? argv[1] : KORVANEX_SOURCE_RECORDINGS_DIR "/novice-whole-game.kxr";
    const platform::Recording recording = platform::load_recording(file);
    platform::ReplayDirectory directory(recording.state_files, state_file_names());
    platform::MachineSetup setup;
    setup.current_directory = directory.path();
    setup.data_directory = KORVANEX_SOURCE_DATA_DIR;
    platform::RealMachine machine(setup);

    // Paused, the replay stands still wherever a seek brings it.
    platform::ReplayControls controls;
    controls.paused = true;
    ReplayWatch watch(recording, recorded_program(recording), directory, controls);
    std::mutex lock;
    std::condition_variable shown;
    machine.on_presence_change([&] {
        { std::lock_guard guard(lock); }
        shown.notify_all();
    });
    const auto wait_until_shown = [&](std::int64_t target) {
        std::unique_lock guard(lock);
        shown.wait(guard, [&] {
            return machine.presence() != platform::Presence::unseen &&
                   controls.seek_to.load() < 0 && !controls.seeking.load() &&
                   controls.index.load() != nullptr &&
                   std::abs(controls.position.load() - target) < 1'000'000;
        });
    };

    const Clock::time_point start = Clock::now();
    std::thread game_thread([&] {
        game = GameState{};
        machine.run([&] { watch.run(); });
    });
    wait_until_shown(0);
    const double read_through = seconds_since(start);
    const std::int64_t length = watch.index().length;
    std::printf("%s: %s long, read through in %.3f s before it is first shown\n",
                file.filename().c_str(), platform::replay_time_text(length, true).c_str(),
                read_through);

    // Forward and back, near and far, to the end and to the start.
    const double along[] = {0.95, 0.05, 0.5, 0.25, 0.75, 1.0, 0.0, 0.99, 0.5, 0.51, 0.49, 0.02};
    double slowest = 0;
    for (const double share : along) {
        const std::int64_t from = controls.position.load();
        const auto target = static_cast<std::int64_t>(share * static_cast<double>(length));
        const Clock::time_point asked = Clock::now();
        controls.seek_to = target;
        wait_until_shown(target);
        const double took = seconds_since(asked);
        slowest = std::max(slowest, took);
        std::printf("  %9s -> %9s  %-7s %.3f s\n", platform::replay_time_text(from, true).c_str(),
                    platform::replay_time_text(target, true).c_str(),
                    target >= from ? "forward" : "back", took);
    }
    std::printf("the slowest seek: %.3f s (target: well within 1 s)\n", slowest);
    machine.request_quit();
    game_thread.join();
    return watch.outcome() == platform::Replayer::Outcome::exact ? 0 : 1;
}
