// What the virtual machine costs: one play-screen frame, a frame of play, and a minute of
// waiting on a "PRESS ENTER" screen.

#include <benchmark/benchmark.h>

#include "display/frame_buffer.h"
#include "display/screens.h"
#include "input/keyboard.h"
#include "platform/virtual/virtual_machine.h"
#include "play/peligame.h"
#include "play/play_rules.h"
#include "play/wave_setup.h"
#include "shell/korvanex.h"
#include "shell/start_up.h"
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
                shots += column != play::free_slot;
        }
    });
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["shots in flight"] =
        static_cast<double>(shots) /
        static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(play_frames);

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
