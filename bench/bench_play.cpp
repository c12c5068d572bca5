/*
 * Gives benchmarks a processor clock, endless play loops and a delayed window close; each loop
 * sets up its wave once, then plays frames with no exit of its own.
 */
#include "bench_play.h"

#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "platform/runtime.h"
#include "play/peligame.h"
#include "shell/start_up.h"
#include "state/game_state.h"

double processor_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The microsecond sum needs no carry: 1.5 s user and 0.7 s system give 1 + 1.2 = 2.2.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void set_up_wave(std::int32_t wave) {
    set_up_one_wave({.code = wave, .speed = 400, .effects = 1, .pictures = true});
}

void frame_loop() {
    set_up_wave(48);
    for (;;) {
        game.enu = 5;
        play_frame();
    }
}

void firing_frame_loop() {
    set_up_wave(48);
    for (;;) {
        game.enu = 5;
        game.keybuffer[57] = 1;  // SPACE, as if held
        play_frame();
    }
}

void close_window_after(double seconds, std::function<void()> before_closing) {
    // The callback runs on this detached thread, so whatever it refers to must outlive the wait.
    std::thread([seconds, before_closing = std::move(before_closing)] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        if (before_closing) before_closing();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }).detach();
}
