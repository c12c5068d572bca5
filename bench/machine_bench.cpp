// What the virtual machine costs: one play-screen frame, a frame of play, and a minute of
// waiting on a "PRESS ENTER" screen; and what scaling play's frames into a window costs.

#include <benchmark/benchmark.h>

#include <vector>

#include "display/frame_buffer.h"
#include "display/screens.h"
#include "display/sprites.h"
#include "input/keyboard.h"
#include "platform/host/crisp_scaler.h"
#include "platform/palettes.h"
#include "platform/sdl/colour_picture.h"
#include "platform/virtual/virtual_machine.h"
#include "play/peligame.h"
#include "play/wave_setup.h"
#include "shell/outer_loop.h"
#include "shell/start_up.h"
#include "state/game_codes.h"
#include "state/game_state.h"

namespace {

void play_screen_frame(benchmark::State& state) {
    platform::VirtualMachine machine{platform::VirtualSetup{}};
    game = GameState{};
    machine.run([&] {
        game.buf = platform::allocate_conventional(frame_buffer_size);
        enter_play_screen();
        piirra_boxi(0, 0, 319, 199, 1);
        std::int32_t column = 10;
        for (auto _ : state) {
            piirra_boxi(10, 10, 310, 190, 0);
            piirra_boxi(column, 158, column + 29, 187, 14);  // something that moves
            flippaa();
            column = column >= 280 ? 10 : column + 6;
        }
    });
}
BENCHMARK(play_screen_frame);

// Play frames with no delay: a full wave of ten aliens firing, shots in flight, stars moving.
void play_frames(benchmark::State& state) {
    platform::VirtualSetup setup;
    setup.machine.data_directory = KORVANEX_SOURCE_DATA_DIR;
    platform::VirtualMachine machine(std::move(setup));
    game = GameState{};
    std::int64_t shots = 0;
    machine.run([&] {
        set_up_one_wave({.code = 97, .speed = 0, .effects = 1});  // ten fast shooters
        for (auto _ : state) {
            game.enu = 5;  // the ship never falls, so the frames go on
            play_frame();
            for (const std::int32_t column : game.ammusx_al)
                shots += column != codes::free_slot;
        }
    });
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["shots in flight"] =
        static_cast<double>(shots) /
        static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(play_frames);

// The processor's crisp scaling of play into a 960 x 720 window, frame after frame, only the
// changes each time: what the window's thread does for every frame shown without a graphics
// card. The frames are play's with SPACE held (missiles, sparks and explosions all the time).
void scaling_firing_frames(benchmark::State& state) {
    platform::VirtualSetup setup;
    setup.machine.data_directory = KORVANEX_SOURCE_DATA_DIR;
    platform::VirtualMachine machine(std::move(setup));
    game = GameState{};
    std::vector<platform::Picture> frames;
    machine.run([&] {
        game.buf = platform::allocate_conventional(frame_buffer_size);
        setkeyhandler();
        enter_play_screen();
        game.alienwave = 48;
        game.nopee = 0;
        game.aani = 1;
        game.mika_musa = 1;
        const char* aliens[] = {"alien.dat",  "alien2.dat", "alien3.dat",
                                "alien4.dat", "alien5.dat", "alien6.dat"};
        for (std::int32_t slot = 2; slot <= 7; ++slot)
            sprite_read(aliens[slot - 2], slot);
        wave_setup();
        for (int frame = 0; frame < 300; ++frame) {
            game.enu = 5;
            game.keybuffer[57] = 1;  // SPACE, as if held
            play_frame();
            if (frame >= 100) frames.push_back(machine.screen.picture());
        }
    });
    constexpr int width = 960, height = 720;
    std::vector<std::uint32_t> window(static_cast<std::size_t>(width) * height);
    platform::CrispScaler scaler;
    std::size_t next = 0;
    std::int64_t pixels = 0;
    // Between two frames the window's thread sleeps while others run: its data has left the
    // caches by the time the next frame comes.
    std::vector<std::uint8_t> others(16u << 20);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < others.size(); i += 64)
            others[i] = static_cast<std::uint8_t>(others[i] + 1);
        state.ResumeTiming();
        const platform::Picture& picture = frames[next];
        const auto palette = platform::screen_colours(picture);
        const auto area =
            scaler.scale(picture.pixels.data(), palette.data(), platform::screen_width,
                         platform::screen_height, window.data(), width, height, width, next != 0);
        pixels += static_cast<std::int64_t>(area.end_row - area.first_row) *
                  (area.end_column - area.first_column);
        next = (next + 1) % frames.size();
    }
    state.counters["area px"] = static_cast<double>(pixels) /
                                static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(scaling_firing_frames)->Unit(benchmark::kMicrosecond);

void waiting_minute(benchmark::State& state) {
    for (auto _ : state) {
        platform::VirtualSetup setup;
        setup.keys = platform::parse_key_script("60 down ENTER\n");
        platform::VirtualMachine machine(std::move(setup));
        game = GameState{};
        machine.run([] {
            setkeyhandler();
            enter_menu_screen();
            practice_welcome_screen();
        });
        if (machine.now() < 60'000'000'000) state.SkipWithError("the wait ended early");
    }
}
BENCHMARK(waiting_minute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
