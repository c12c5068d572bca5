// The real machine in one run: the processor time the game takes while a frame loop runs at
// the default speed, how exact viive(400) is, and how long a tone takes from `sound` to the
// audio callback's output.
//
//   real_machine_bench [SECONDS]     all three (SDL's drivers as the environment chooses them;
//   CI-like
//                                     runs use SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/real_game.h"
#include "display/frame_buffer.h"
#include "display/screens.h"
#include "display/sprites.h"
#include "input/delay.h"
#include "input/keyboard.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/sdl/real_machine.h"
#include "play/peligame.h"
#include "play/wave_setup.h"
#include "state/game_state.h"

namespace {

double processor_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Play itself at the default speed: wave 1 with its stars, aliens and shots; the armor is
// topped up every frame so that the ship never falls.
void frame_loop() {
    game.buf = platform::allocate_conventional(frame_buffer_size);
    setkeyhandler();
    enter_play_screen();
    game.alienwave = 48;
    game.nopee = 400;
    game.aani = 1;
    game.mika_musa = 1;
    const char* aliens[] = {"alien.dat",  "alien2.dat", "alien3.dat",
                            "alien4.dat", "alien5.dat", "alien6.dat"};
    for (std::int32_t slot = 2; slot <= 7; ++slot)
        sprite_read(aliens[slot - 2], slot);
    wave_setup();
    for (;;) {
        game.enu = 5;
        play_frame();
    }
}

RealGameOptions quitting_after(double seconds) {
    RealGameOptions options;
    options.started = [seconds](std::uint32_t) {
        std::thread([seconds] {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }).detach();
    };
    return options;
}

void measure_frame_loop(double seconds) {
    RealGameOptions options = quitting_after(seconds);
    options.program = frame_loop;
    options.data_directory = KORVANEX_SOURCE_DATA_DIR;
    double start_cpu = 0;
    auto start_wall = std::chrono::steady_clock::now();
    const auto quit_later = options.started;
    options.started = [&](std::uint32_t window) {
        start_cpu = processor_seconds();
        start_wall = std::chrono::steady_clock::now();
        quit_later(window);
    };
    run_real_game(options);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_wall).count();
    const double cpu = processor_seconds() - start_cpu;
    std::printf("play at speed 400 for %.1f s: %.1f %% of one core (target: at most 5 %%)\n", wall,
                100 * cpu / wall);
}

void measure_delay() {
    platform::RealMachine machine{platform::MachineSetup{}};
    std::vector<double> errors;
    machine.run([&] {
        for (int i = 0; i < 1000; ++i) {
            const std::int64_t before = machine.now();
            viive(400);
            errors.push_back(std::abs(static_cast<double>(machine.now() - before) - 40e6) / 1e6);
        }
    });
    std::printf(
        "viive(400) against 40 ms, 1000 calls: median error %.3f ms, 99th percentile "
        "%.3f ms, worst %.3f ms (target: 99th percentile under 0.5 ms)\n",
        percentile(errors, 0.5), percentile(errors, 0.99), percentile(errors, 1.0));
}

// Tones at uneven moments, as the game makes them.
void tones() {
    for (std::int32_t i = 0;; ++i) {
        platform::sound(300 + i % 7 * 100);
        viive(37 + i % 13 * 11);
    }
}

void measure_sound_latency(double seconds) {
    RealGameOptions options = quitting_after(seconds);
    options.program = tones;
    std::vector<std::int64_t> latencies;
    options.sound_latencies = &latencies;
    run_real_game(options);
    std::vector<double> milliseconds;
    for (const std::int64_t latency : latencies)
        milliseconds.push_back(static_cast<double>(latency) / 1e6);
    std::printf(
        "sound to the audio callback's output, %zu tones: median %.1f ms, 99th percentile "
        "%.1f ms, worst %.1f ms (target: under 30 ms)\n",
        milliseconds.size(), percentile(milliseconds, 0.5), percentile(milliseconds, 0.99),
        percentile(milliseconds, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const std::string only = argc > 2 ? argv[2] : "";
    if (only.empty() || only == "delay") measure_delay();
    if (only.empty() || only == "frames") measure_frame_loop(seconds);
    if (only.empty() || only == "sound") measure_sound_latency(seconds);
    return 0;
}
