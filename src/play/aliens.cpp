/*
 * Moves, draws and resolves the aliens and their shots, one frame per call. alien_step may fire,
 * which puts a shot into a ring of slots; alien_shot_step then carries that shot down until it
 * leaves the field or meets the ship. A hit lowers the armor in game.enu, which play_frame tests
 * in its next frame.
 */
#include "play/aliens.h"

#include "display/frame_buffer.h"
#include "display/sprites.h"
#include "play/play_rules.h"
#include "state/game_codes.h"
#include "state/game_state.h"

namespace {

constexpr std::int32_t lowest_row = 185;    // below it a shot is gone
constexpr std::int32_t blind_column = 300;  // a shot in this column never hits the ship
constexpr std::int32_t shot_ring = 95;
constexpr std::int32_t left_turn = 14, right_turn = 285;

std::int32_t shot_colour(std::int32_t type) {
    switch (type) {
        case 2:
        case 3:
            return 10;
        case 4:
        case 5:
            return 14;
        case 6:
            return 12;
        case 7:
            return 13;
        default:
            return 0;
    }
}

// The ship's picture after a hit, by difficulty and the armor left; nullptr: unchanged.
const char* damaged_ship(std::int8_t hardnes, std::int8_t armor) {
    const bool novice_or_practice = hardnes == codes::novice_pilot || hardnes == codes::practice;
    // The armor passed in is what is left after the hit. A novice starting at 5 sees the picture
    // change at 3, at 1 and at -1; other values keep the last picture.
    if (armor == -1) return "alusdam3.dat";
    if (novice_or_practice && armor == 3) return "alusdam1.dat";
    if (novice_or_practice && armor == 1) return "alusdam2.dat";
    if (hardnes == codes::skilled_pilot && armor == 1) return "alusdam1.dat";
    if (hardnes == codes::skilled_pilot && armor == 0) return "alusdam2.dat";
    if (hardnes == codes::real_spacewarrior && armor == 0) return "alusdam2.dat";
    return nullptr;
}

void hit_ship(std::size_t slot) {
    --game.enu;
    play::redraw_left_strip();
    game.ammusx_al[slot] = codes::free_slot;
    if (const char* picture = damaged_ship(game.hardnes, game.enu)) sprite_read(picture, 1);
}

void fire(std::size_t j) {
    play::effect_tone(30);
    // The counter names the next slot, 0 to 94. A shot still falling in that slot is replaced.
    const auto k = static_cast<std::size_t>(game.ammuslaskuri_al);
    game.ammusx_al[k] = game.alienx[j] + 10;
    game.ammusy_al[k] = game.alieny[j] + 20;
    game.ammustype[k] = shot_colour(game.alientype[j]);
    if (++game.ammuslaskuri_al == shot_ring) game.ammuslaskuri_al = 0;
}

}  // namespace

void alien_shot_step(int i) {
    const auto slot = static_cast<std::size_t>(i);
    if (game.ammusx_al[slot] == codes::free_slot) return;
    const std::int32_t sx = game.ammusx_al[slot];
    const std::int32_t sy = game.ammusy_al[slot] += 3;
    piirra_boxi(sx, sy - 3, sx + 1, sy, game.ammustype[slot]);
    if (sy > lowest_row) {
        game.ammusx_al[slot] = codes::free_slot;
        return;
    }
    // For a shot in column 120 the ship is hit when its left edge is at 91 to 119. Rows 161 to 185
    // all count, so a ship that slides under a shot already beside it is hit too.
    if (game.x > sx - 30 && game.x < sx && sy > 160 && sx != blind_column) hit_ship(slot);
}

void alien_step(int index) {
    const auto j = static_cast<std::size_t>(index);
    sprite_do(game.alienx[j], game.alieny[j], 10, 10, game.alientype[j] & 0xFF, 2, 1);
    // Of the 2000 remainders, 22 make a kind 2 alien fire (1978 and up) and 87 a kind 7 (1913 and
    // up).
    if (play::random_below(2000) + 13 * (game.alientype[j] - 1) > 1990) fire(j);
    // The last step may have carried the alien over the border, so the strip is painted again, and
    // the armor bar after it because the strip covers the bar.
    if (game.alienx[j] <= left_turn && game.aliensuunta[j] == codes::moving_left) {
        game.aliensuunta[j] = codes::moving_right;
        play::redraw_left_strip();
        play::draw_armor_bar();
    }
    if (game.alienx[j] > right_turn && game.aliensuunta[j] == codes::moving_right) {
        game.aliensuunta[j] = codes::moving_left;
        piirra_boxi(311, 0, 319, 199, play::border);
    }
    if (game.aliensuunta[j] == codes::moving_left)
        game.alienx[j] -= play::random_below(game.alientype[j]) + 3;
    else if (game.aliensuunta[j] == codes::moving_right)
        game.alienx[j] += play::random_below(game.alientype[j]) + 3;
}
