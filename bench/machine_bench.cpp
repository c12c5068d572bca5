// What the virtual machine costs: one play-screen frame, and a minute of waiting on a
// "PRESS ENTER" screen.

#include <benchmark/benchmark.h>

#include "display/frame_buffer.h"
#include "display/screens.h"
#include "input/keyboard.h"
#include "platform/virtual/virtual_machine.h"
#include "shell/korvanex.h"
#include "shell/state.h"

namespace {

void play_frame(benchmark::State& state) {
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
BENCHMARK(play_frame);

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
