// korvanex in the browser: the game on the web machine, and what the page calls while it waits.

#include <emscripten.h>

#include <array>
#include <cstdint>

#include "platform/web/browser.h"
#include "platform/web/page_picture.h"
#include "platform/web/web_machine.h"
#include "shell/outer_loop.h"
#include "state/game_state.h"

namespace {

// The page calls in after the game has ended too (to show its last screen), so the machine
// lives on.
platform::WebMachine* machine = nullptr;
platform::PagePicture picture;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int korvanex_key(int usage, int down, int repeat, int alt_held) {
    if (!machine || usage < 0) return 0;
    return machine->key(static_cast<platform::KeyUsage>(usage), down != 0, repeat != 0,
                        alt_held != 0);
}

EMSCRIPTEN_KEEPALIVE void korvanex_release_keys() {
    if (machine) machine->release_keys();
}

// The picture for a canvas of this size, brought up to date with the screen: the address of its
// pixels, its place on the canvas (x, y, width, height) and the part of it that changed (first
// row, end row, first column, end column).
EMSCRIPTEN_KEEPALIVE const std::intptr_t* korvanex_picture(int canvas_width, int canvas_height) {
    static std::array<std::intptr_t, 9> update{};
    update.fill(0);
    if (!machine) return update.data();
    machine->screen_taken();
    const platform::CrispScaler::Area changed =
        picture.update(machine->screen, canvas_width, canvas_height);
    const platform::Rectangle& place = picture.place();
    update = {reinterpret_cast<std::intptr_t>(picture.pixels()),
              place.x,
              place.y,
              place.width,
              place.height,
              changed.first_row,
              changed.end_row,
              changed.first_column,
              changed.end_column};
    return update.data();
}

EMSCRIPTEN_KEEPALIVE void korvanex_start_sound() {
    if (machine) machine->start_sound();
}

}  // extern "C"

int main() {
    platform::MachineSetup setup;
    setup.current_directory = "/korvanex";  // in the browser's storage
    setup.data_directory = "/data";         // packed into the program
    static platform::WebMachine web_machine(setup);
    machine = &web_machine;
    game = GameState{};
    const int status = web_machine.run(game_main).value_or(0);
    platform::browser::program_ended(status);
    return status;
}
