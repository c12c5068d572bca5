#include "bench_play.h"

#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "display/frame_buffer.h"
#include "display/screens.h"
#include "display/sprites.h"
#include "input/keyboard.h"
#include "platform/runtime.h"
#include "play/peligame.h"
#include "play/wave_setup.h"
#include "state/game_state.h"

double processor_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void set_up_wave(std::int32_t wave) {
    game.buf = platform::allocate_conventional(frame_buffer_size);
    setkeyhandler();
    enter_play_screen();
    game.alienwave = wave;
    game.nopee = 400;
    game.aani = 1;
    game.mika_musa = 1;
    const char* aliens[] = {"alien.dat",  "alien2.dat", "alien3.dat",
                            "alien4.dat", "alien5.dat", "alien6.dat"};
    for (std::int32_t slot = 2; slot <= 7; ++slot)
        sprite_read(aliens[slot - 2], slot);
    wave_setup();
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
    std::thread([seconds, before_closing = std::move(before_closing)] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        if (before_closing) before_closing();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }).detach();
}
