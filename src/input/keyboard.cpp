/*
 * Keeps the key flags in game.keybuffer current from the keyboard interrupt and answers queries
 * from them. setkeyhandler must come first, and resetkeyhandler needs the vector it saved.
 */
#include "input/keyboard.h"

#include "state/game_state.h"

namespace {
constexpr int keyboard_interrupt = 9;
constexpr std::uint16_t keyboard_data_port = 0x60;
constexpr std::uint16_t interrupt_controller_port = 0x20;
constexpr std::uint8_t end_of_interrupt = 0x20;
}  // namespace

void keyhandler() {
    const std::uint8_t byte = platform::inportb(keyboard_data_port);
    // Codes from 128 up are releases: 57 sets entry 57, and 185 clears it again.
    if (byte < 128)
        game.keybuffer[byte] = 1;
    else
        game.keybuffer[byte - 128] = 0;  // a release; prefixes only clear entries nothing reads
    // Without this the controller would hold back the next keyboard interrupts.
    platform::outportb(interrupt_controller_port, end_of_interrupt);
}

std::int32_t setkeyhandler() {
    game.keybuffer.fill(0);
    // Installing twice would save our own routine as the original, and the system's would be lost.
    if (game.installed) return 0;
    game.original = platform::get_interrupt_vector(keyboard_interrupt);
    game.info = platform::wrap_interrupt_routine(keyhandler);
    platform::set_interrupt_vector(keyboard_interrupt, game.info);
    game.installed = 1;
    return 1;
}

std::int32_t resetkeyhandler() {
    if (!game.installed) return 0;
    platform::set_interrupt_vector(keyboard_interrupt, game.original);
    game.installed = 0;
    return 1;
}

bool key_down(int scan_code) {
    platform::poll();
    const bool down = game.keybuffer[static_cast<std::size_t>(scan_code)] != 0;
    platform::key_table_read(scan_code);
    return down;
}
