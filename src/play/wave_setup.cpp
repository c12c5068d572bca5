/*
 * Prepares a wave in the shared game state from its entry in the wave file. find_entry leaves the
 * file just behind the matching wave code, and read_aliens must follow directly to read the ten
 * records there. Only when both succeed are the armor, ship, slots and explosion timers reset. On
 * failure x still holds the last code read, and peligame puts it right.
 */
#include "play/wave_setup.h"

#include <algorithm>
#include <cstdio>

#include "display/sprites.h"
#include "play/play_rules.h"
#include "play/starfield.h"
#include "state/game_codes.h"
#include "state/game_state.h"

namespace {

constexpr const char* wave_file = "waves.rkk";
constexpr std::int32_t no_wave_code = 150;
constexpr int end = platform::DosFile::end_of_data;

// Finds the entry of alienwave, keeping the last code read in x; false at the end of the data.
bool find_entry() {
    // x must start with a value that is no wave code, or the loop could end before reading
    // anything.
    game.x = no_wave_code;
    while (game.x != game.alienwave) {
        if (!game.save.skip_past(codes::entry_mark)) return false;
        game.x = game.save.get();
    }
    return true;
}

bool read_aliens() {
    for (std::size_t i = 0; i < play::aliens; ++i) {
        const int column = game.save.get(), row = game.save.get();
        const int direction = game.save.get(), kind = game.save.get();
        // kind is the last byte of a record, so testing it alone also catches a record cut short
        // earlier.
        if (kind == end) return false;
        game.alienx[i] = column;
        game.alieny[i] = row;
        // The digit '7' gives 7, while '9' gives 9 and is lowered to 7.
        game.aliensuunta[i] = direction;
        // Only the kinds 2..7 exist: their sprite slots, speeds and shot colours.
        game.alientype[i] = std::clamp(kind - '0', 2, 7);
        game.am_effect[i].life = 0;
    }
    return true;
}

}  // namespace

std::int8_t starting_armor(std::int8_t hardnes, std::int32_t alienwave) {
    // Practice waves give full armor at every difficulty. The ship is lost when armor falls below
    // 0, so 5 stands for six hits and 0 for a single one.
    if (alienwave > codes::last_normal_wave_code) return 5;
    switch (hardnes) {
        case codes::star_master:
            return 0;
        case codes::real_spacewarrior:
            return 1;
        case codes::skilled_pilot:
            return 3;
        default:
            return 5;
    }
}

bool wave_setup() {
    staralustus();
    play::draw_border_and_field();
    game.save.open_data_file(wave_file);
    const bool found = find_entry() && read_aliens();
    game.monta = 10;
    game.ammuslaskuri_al = 0;
    game.save.close();
    if (!found) {
        std::fprintf(stderr, "korvanex: %s holds no complete wave %d\n", wave_file, game.alienwave);
        return false;
    }
    game.enu = starting_armor(game.hardnes, game.alienwave);
    // Sprite 1 may still hold a damaged ship from the wave before.
    sprite_read("alus.dat", 1);
    game.x = 100;
    game.ammuslaskuri = 0;
    // This is the outcome of a cleared wave; the other ways out of play overwrite it.
    game.gamestate = codes::next_wave;
    game.ammusx.fill(codes::free_slot);
    game.ammusx_al.fill(codes::free_slot);
    for (Explosion& explosion : game.posahdus)
        explosion.timer = 10;
    return true;
}
