// The real machine as a player's desktop sees it. Run it under Xvfb at 960 x 720 without a
// graphics card to see a player's figures:
//
//   real_machine_bench [SECONDS] [delay|frames|firing|idle|hidden|pad|sound|record]
//
//   delay   how late viive(400) returns against its deadline, whether the game clock drifts,
//           and the speed detection's count of one-unit delays
//   frames  processor time of the whole process while play runs at speed 400 (target 2 %),
//           each thread's share and wake-ups a second, its memory and threads
//   firing  the same with SPACE held: missiles, sparks and explosions all the time (target 2 %)
//   idle    the same on a screen that waits for a key (target 0.3 %)
//   hidden  play with the window hidden (target 0.3 %)
//   pad     play with a (virtual) pad plugged in (target 2 %)
//   sound   how long a tone takes from `sound` to the audio callback's output (target: 99th
//           percentile under 30 ms; needs a sound device, SDL_AUDIODRIVER=dummy will do)
//   record  frame lengths in the sound recorded by SDL's disk audio driver: exact to the
//           sample at 48 kHz, with no drift

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/real_game.h"
#include "bench_play.h"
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

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Each thread's processor time so far (nanoseconds) and its name, by thread id: a thread's own
// processor clock is readable from any thread of the process.
struct ThreadTime {
    std::string name;
    std::int64_t nanoseconds = 0;
    long sleeps = 0;  // times it slept (each one ends in a wake-up)
};
std::map<long, ThreadTime> thread_times() {
    std::map<long, ThreadTime> times;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const long tid = std::atol(entry.path().filename().c_str());
        std::ifstream comm(entry.path() / "comm");
        ThreadTime time;
        std::getline(comm, time.name);
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                time.sleeps = std::atol(line.c_str() + line.find(':') + 1);
        const clockid_t clock = static_cast<clockid_t>((~tid << 3) | 6);  // the thread's own
        timespec spent{};
        if (clock_gettime(clock, &spent) != 0) continue;
        time.nanoseconds = spent.tv_sec * 1'000'000'000LL + spent.tv_nsec;
        times[tid] = time;
    }
    return times;
}

// Where the processor time went between two readings, thread by thread.
std::string thread_shares(const std::map<long, ThreadTime>& before,
                          const std::map<long, ThreadTime>& after, double wall) {
    std::string said;
    for (const auto& [tid, time] : after) {
        const auto found = before.find(tid);
        const bool known = found != before.end();
        const std::int64_t spent = time.nanoseconds - (known ? found->second.nanoseconds : 0);
        const long sleeps = time.sleeps - (known ? found->second.sleeps : 0);
        const std::string role = tid == ::getpid() ? "window" : time.name;
        char line[160];
        std::snprintf(line, sizeof line, "    thread %ld (%s): %.2f %%, %.0f wake-ups a second\n",
                      tid, role.c_str(), 100 * static_cast<double>(spent) / 1e9 / wall,
                      static_cast<double>(sleeps) / wall);
        said += line;
    }
    return said;
}

// The process's resident memory at its peak and its threads, as /proc says them now.
std::string memory_and_threads() {
    std::ifstream status("/proc/self/status");
    std::string line, said;
    while (std::getline(status, line))
        if (line.rfind("VmHWM", 0) == 0 || line.rfind("Threads", 0) == 0)
            said += "  " + line + "\n";
    return said;
}

// What /proc said just before the window was closed, and the process's time then.
std::string last_memory_and_threads;
std::map<long, ThreadTime> last_thread_times;
double last_processor_seconds = 0;
std::chrono::steady_clock::time_point last_moment;

RealGameOptions quitting_after(double seconds) {
    RealGameOptions options;
    options.started = [seconds](std::uint32_t) {
        close_window_after(seconds, [] {
            last_processor_seconds = processor_seconds();
            last_moment = std::chrono::steady_clock::now();
            last_thread_times = thread_times();
            last_memory_and_threads = memory_and_threads();
        });
    };
    return options;
}

// A virtual pad, plugged in for good: its buttons are heard only by looking at it.
void plug_in_pad() {
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    if (const int index = SDL_JoystickAttachVirtualEx(&pad); index < 0 || !SDL_JoystickOpen(index))
        std::printf("no virtual pad: %s\n", SDL_GetError());
}

// Processor use of the whole process while `program` runs for `seconds` in the window.
void measure_processor(const char* what, double seconds, std::function<void()> program,
                       double target, bool hide = false, bool pad = false) {
    RealGameOptions options = quitting_after(seconds);
    options.program = std::move(program);
    options.data_directory = KORVANEX_SOURCE_DATA_DIR;
    double start_cpu = 0;
    std::map<long, ThreadTime> start_threads;
    auto start_wall = std::chrono::steady_clock::now();
    const auto quit_later = options.started;
    options.started = [&](std::uint32_t window) {
        if (hide) SDL_HideWindow(SDL_GetWindowFromID(window));
        if (pad) plug_in_pad();
        // Let the start settle (the window's first pictures, the program's set-up, the sound
        // device reopened for a hidden window) while the window's thread runs, then measure
        // until the moment the window is closed.
        std::thread([&, window] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            start_threads = thread_times();
            start_cpu = processor_seconds();
            start_wall = std::chrono::steady_clock::now();
            quit_later(window);
        }).detach();
    };
    run_real_game(options);
    const double wall = std::chrono::duration<double>(last_moment - start_wall).count();
    const double cpu = last_processor_seconds - start_cpu;
    std::printf("%s for %.1f s: %.2f %% of one core (target: at most %.1f %%)\n", what, wall,
                100 * cpu / wall, target);
    std::printf("%s", thread_shares(start_threads, last_thread_times, wall).c_str());
    std::printf("%s", last_memory_and_threads.c_str());
}

// A screen that waits for a key: drawn once, then the key table polled.
void waiting_screen() {
    setkeyhandler();
    enter_play_screen();
    platform::sound(0);
    while (!key_down(28)) {
    }
}

void measure_delay(double seconds) {
    platform::RealMachine machine{platform::MachineSetup{}};
    std::vector<double> late;
    std::int64_t first = 0, last = 0, frames = 0;
    machine.run([&] {
        viive(400);
        first = machine.game_clock();
        for (; frames < static_cast<std::int64_t>(seconds * 25); ++frames) {
            viive(400);
            const double due = static_cast<double>(machine.pace().clock_time(machine.game_clock()));
            late.push_back((static_cast<double>(machine.now()) - due) / 1e6);
        }
        last = machine.game_clock();
    });
    std::printf(
        "viive(400), %lld calls: returns after its deadline by median %.3f ms, 99th percentile "
        "%.3f ms, worst %.3f ms; the game clock moved %.6f s for %.6f s of delays\n",
        static_cast<long long>(frames), percentile(late, 0.5), percentile(late, 0.99),
        percentile(late, 1.0), static_cast<double>(last - first) / 1e9,
        static_cast<double>(frames) * 0.04);

    std::int64_t count = 0;
    const std::int64_t start = machine.now();
    machine.run([&] {
        while (machine.now() - start < 2'000'000'000) {
            viive(1);
            ++count;
        }
    });
    std::printf(
        "viive(1) for 2 s: %lld calls (a unit of 100 us gives 20000; the speed detection's "
        "speed would be %lld)\n",
        static_cast<long long>(count), static_cast<long long>(count * 55 / 20 / 138));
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
    if (milliseconds.empty()) {
        std::printf("sound latency: not measured (no sound device; try SDL_AUDIODRIVER=dummy)\n");
        return;
    }
    std::printf(
        "sound to the audio callback's output, %zu tones: median %.1f ms, 99th percentile "
        "%.1f ms, worst %.1f ms (target: 99th percentile under 30 ms)\n",
        milliseconds.size(), percentile(milliseconds, 0.5), percentile(milliseconds, 0.99),
        percentile(milliseconds, 1.0));
}

// Frames of play's length, each copied to the screen, with a tone on every other one: the
// frames' edges are then heard in the sound.
void ticking_frames() {
    game.buf = platform::allocate_conventional(frame_buffer_size);
    setkeyhandler();
    enter_play_screen();
    for (bool on = true;; on = !on) {
        platform::sound(on ? 1000 : 0);
        game.buf[on ? 0 : 1] = on ? 15 : 0;
        flippaa();
        viive(400);
    }
}

void measure_recorded_frames(double seconds) {
    const std::string file = "/tmp/korvanex-bench-" + std::to_string(::getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    RealGameOptions options = quitting_after(seconds);
    options.program = ticking_frames;
    run_real_game(options);
    std::ifstream in(file, std::ios::binary);
    std::vector<float> samples;
    float sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
        samples.push_back(sample);
    std::remove(file.c_str());
    std::vector<long long> onsets;
    long long quiet = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 0.05f) {
            if (quiet > 480) onsets.push_back(static_cast<long long>(i));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    if (onsets.size() < 2) {
        std::printf("recorded frames: not measured (%zu tones heard in %zu samples)\n",
                    onsets.size(), samples.size());
        return;
    }
    long long exact = 0, shortest = onsets[1] - onsets[0], longest = shortest;
    for (std::size_t i = 1; i < onsets.size(); ++i) {
        const long long length = onsets[i] - onsets[i - 1];
        exact += std::llabs(length - 3840) <= 1;
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
    }
    const long long span = onsets.back() - onsets.front();
    const long long wanted = static_cast<long long>(onsets.size() - 1) * 3840;
    std::printf(
        "recorded sound, %.1f s: %zu two-frame periods, %lld of them 3840 samples to one sample "
        "(shortest %lld, longest %lld); first to last tone %lld samples against %lld wanted: "
        "drift %lld samples\n",
        static_cast<double>(samples.size()) / 48000, onsets.size() - 1, exact, shortest, longest,
        span, wanted, span - wanted);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto wanted = [&](const char* name) { return only.empty() || only == name; };
    if (wanted("delay")) measure_delay(seconds);
    if (wanted("frames")) measure_processor("play at speed 400", seconds, frame_loop, 2);
    if (wanted("firing"))
        measure_processor("play at speed 400 with SPACE held", seconds, firing_frame_loop, 2);
    if (wanted("idle"))
        measure_processor("a screen waiting for a key", seconds, waiting_screen, 0.3);
    if (wanted("hidden"))
        measure_processor("play with the window hidden", seconds, frame_loop, 0.3, true);
    if (wanted("pad"))
        measure_processor("play with a pad plugged in", seconds, frame_loop, 2, false, true);
    if (wanted("sound")) measure_sound_latency(seconds);
    if (only == "record") measure_recorded_frames(seconds);
    return 0;
}
