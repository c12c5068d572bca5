#include "sound/music.h"

#include "display/sprites.h"
#include "platform/runtime.h"
#include "state/game_codes.h"
#include "state/game_state.h"

namespace {

constexpr std::int32_t music_slot = 100;
constexpr std::int32_t last_played_entry = 995;

}  // namespace

void lue_muza() {
    const codes::MusicChoice* choice = codes::music_choice(game.mika_musa);
    if (choice && choice->tune_file) sprite_read(choice->tune_file, music_slot);
}

void musiikit() {
    if (game.mika_musa == codes::no_music) return;
    game.laske_musa = game.laske_musa == last_played_entry ? 0 : game.laske_musa + 1;
    // The entry's signed value as it stands: the tone rule decides what a small or negative
    // one sounds like, and 0 is silence.
    platform::sound(game.musa[static_cast<std::size_t>(game.laske_musa)]);
}
