#include "sound/music.h"

#include "display/sprites.h"
#include "platform/runtime.h"
#include "state/game_state.h"

namespace {

constexpr std::int32_t music_slot = 100;
constexpr std::int8_t no_music = 1;
constexpr std::int32_t last_played_entry = 995;

const char* tune_file(std::int8_t choice) {
    switch (choice) {
        case 2:
            return "muspop.dat";
        case 3:
            return "musarabi.dat";
        case 4:
            return "muscurse.dat";
        case 5:
            return "musgrazy.dat";
        default:
            return nullptr;
    }
}

}  // namespace

void lue_muza() {
    if (const char* file = tune_file(game.mika_musa)) sprite_read(file, music_slot);
}

void musiikit() {
    if (game.mika_musa == no_music) return;
    game.laske_musa = game.laske_musa == last_played_entry ? 0 : game.laske_musa + 1;
    // The entry's signed value as it stands: the tone rule decides what a small or negative
    // one sounds like, and 0 is silence.
    platform::sound(game.musa[static_cast<std::size_t>(game.laske_musa)]);
}
