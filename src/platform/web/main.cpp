// korvanex in the browser: the game on the web machine, and what the page calls while it waits.

#include <emscripten.h>

#include <array>

#include "platform/sdl/picture_layout.h"
#include "platform/web/browser.h"
#include "platform/web/page_picture.h"
#include "platform/web/web_machine.h"
#include "shell/korvanex.h"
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

// The screen's pixels when they have changed since the last call, else null.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* korvanex_picture() {
    if (!machine || !picture.update(machine->screen)) return nullptr;
    return picture.bytes();
}

EMSCRIPTEN_KEEPALIVE int korvanex_picture_width() {
    return picture.width();
}

EMSCRIPTEN_KEEPALIVE int korvanex_picture_height() {
    return picture.height();
}

// Where the picture goes on a canvas of this size: x, y, width, height, and the whole
// multiple it is first enlarged to.
EMSCRIPTEN_KEEPALIVE const int* korvanex_layout(int width, int height) {
    static std::array<int, 5> layout{};
    const platform::Rectangle place = platform::output_rectangle(width, height);
    layout = {place.x, place.y, place.width, place.height,
              platform::crisp_scale(place, picture.width(), picture.height())};
    return layout.data();
}

EMSCRIPTEN_KEEPALIVE void korvanex_start_sound() {
    if (machine) machine->start_sound();
}

EMSCRIPTEN_KEEPALIVE const float* korvanex_render_sound(int count) {
    return machine ? machine->render_sound(count) : nullptr;
}

}  // extern "C"

int main() {
    platform::MachineSetup setup;
    setup.current_directory = "/korvanex";  // in the browser's storage
    setup.data_directory = "/data";         // packed into the program
    static platform::WebMachine web_machine(setup);
    machine = &web_machine;
    game = GameState{};
    const int status = web_machine.run(korvanex_main).value_or(0);
    platform::browser::program_ended(status);
    return status;
}
