/*
 * Readies the machine and the shared `game` for a single wave without going through the menu.
 * prepare_one_wave does the common part; set_up_one_wave then stops after wave_setup, while
 * play_one_wave hands over to peligame.
 */
#include "shell/start_up.h"

#include "display/frame_buffer.h"
#include "display/screens.h"
#include "display/sprites.h"
#include "input/keyboard.h"
#include "platform/runtime.h"
#include "play/peligame.h"
#include "play/wave_setup.h"
#include "state/game_codes.h"
#include "state/game_state.h"

namespace {
constexpr std::int32_t ship_slot = 1, first_alien_slot = 2;
}  // namespace

const std::vector<std::string>& state_file_names() {
    static const std::vector<std::string> names = {"speed.spa", "korvanex.snd", "korvanex.sav"};
    return names;
}

void read_play_pictures() {
    sprite_read("alus.dat", ship_slot);
    std::int32_t slot = first_alien_slot;
    // The order of the array fixes the slots: "alien.dat" goes to 2 and "alien6.dat" to 7.
    for (const char* name : alien_picture_files)
        sprite_read(name, slot++);
}

void prepare_one_wave(const OneWave& wave) {
    setkeyhandler();
    game.buf = platform::allocate_conventional(frame_buffer_size);
    platform::srand(static_cast<unsigned>(platform::time()));
    game.hardnes = wave.difficulty;
    game.alienwave = wave.code;
    game.nopee = wave.speed;
    game.aani = wave.effects;
    game.mika_musa = codes::no_music;
    if (wave.pictures) read_play_pictures();
    enter_play_screen();
}

bool set_up_one_wave(const OneWave& wave) {
    prepare_one_wave(wave);
    return wave_setup();
}

void play_one_wave(std::int32_t code, std::int8_t difficulty, std::int32_t speed) {
    // Effects and pictures keep their defaults, so the wave runs with the effects off and no
    // picture files read.
    prepare_one_wave({.code = code, .difficulty = difficulty, .speed = speed});
    peligame();
}
