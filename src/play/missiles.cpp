/*
 * Runs the player's missiles and launch sparks. launch_step takes the next slot of a ring and
 * lights the sparks; from the next frame on, missile_step moves and draws the missile until it
 * reaches the top or hands a struck alien to start_explosion. A slot is free when its ammusx holds
 * free_slot; its old row stays behind, so the row alone says nothing about whether a missile is
 * flying.
 */
#include "play/missiles.h"

#include "display/frame_buffer.h"
#include "input/keyboard.h"
#include "input/scan_codes.h"
#include "platform/runtime.h"
#include "play/explosions.h"
#include "play/play_rules.h"
#include "state/game_codes.h"
#include "state/game_state.h"

namespace {

constexpr std::int32_t light_blue = 9, red = 4;
constexpr std::int32_t top_row = 19;  // at or above it a missile is gone
constexpr std::int32_t ring_last = 95;
constexpr std::int32_t ready_row = 110;  // the latest missile must be above it

// The tip must lie strictly inside a 20 by 20 square: for a tip in column 100, the alien's left
// edge is at 81 to 99. Destroyed aliens are passed over, so a missile flies on through an
// explosion.
bool hits(int j, std::int32_t mx, std::int32_t my) {
    const auto a = static_cast<std::size_t>(j);
    return game.alienx[a] > mx - 20 && game.alienx[a] < mx && game.alieny[a] > my - 20 &&
           game.alieny[a] < my && game.alientype[a] != codes::destroyed;
}

}  // namespace

void missile_step(int i) {
    const auto slot = static_cast<std::size_t>(i);
    if (game.ammusx[slot] == codes::free_slot) return;
    game.ammusy[slot] -= 3;
    const std::int32_t mx = game.ammusx[slot];
    const std::int32_t my = game.ammusy[slot];
    piirra_boxi(mx, my, mx, my + 2, light_blue);
    piirra_boxi(mx - 1, my + 3, mx - 1, my + 3, light_blue);
    piirra_boxi(mx + 1, my + 3, mx + 1, my + 3, light_blue);
    // The remainder is 0 or 1, so the colour flickers between 4 and 12; the tail below draws its
    // own number.
    const std::int32_t flame = red + 8 * play::random_below(2);
    piirra_boxi(mx, my + 5, mx, my + 5, flame);
    const std::int32_t tail = red + 8 * play::random_below(2);
    piirra_boxi(mx, my + 7, mx, my + 7, tail);
    if (my <= top_row) {
        game.ammusx[slot] = codes::free_slot;
        return;
    }
    for (int j = 0; j < play::aliens; ++j)
        if (hits(j, mx, my)) {
            // Marking the alien at once keeps later missiles of the same frame from hitting it
            // again and stops its alien_step.
            game.alientype[static_cast<std::size_t>(j)] = codes::destroyed;
            start_explosion(j);
            game.ammusx[slot] = codes::free_slot;
            return;
        }
}

void launch_step() {
    const auto latest = static_cast<std::size_t>(game.ammuslaskuri);
    const bool turbo_allowed =
        game.hardnes == codes::novice_pilot || game.alienwave > codes::last_normal_wave_code;
    // A missile that has hit or left the field allows the next launch at once, whatever row it
    // ended at. This also permits the first shot of a wave, when every slot is free.
    const bool gone = game.ammusx[latest] == codes::free_slot;
    const bool z = key_down(scan::z);
    const bool space = key_down(scan::space);
    // A missile starts at row 158 and climbs 3 a frame, so SPACE is ready again after 17 frames,
    // at row 107. With turbo allowed, pelilapaisty moves that limit down the screen for Z and
    // shortens the wait; otherwise Z works only once the latest missile is gone.
    const bool launch =
        (z && game.ammusy[latest] < ready_row + game.pelilapaisty && turbo_allowed) ||
        (space && game.ammusy[latest] < ready_row) || (space && gone) || (z && gone);
    if (!launch) return;
    if (++game.ammuslaskuri > ring_last) game.ammuslaskuri = 0;
    const auto slot = static_cast<std::size_t>(game.ammuslaskuri);
    game.ammusx[slot] = game.x + 15;
    game.ammusy[slot] = play::ship_row;
    for (std::size_t s = 1; s < game.am_effect.size(); ++s) {
        Spark& spark = game.am_effect[s];
        spark.life = 5 + play::random_below(4);
        spark.x = game.x + 10 + play::random_below(10);
        spark.y = 153 + play::random_below(6);
        spark.colour = 8 + play::random_below(7);
    }
}

void spark_step(int i) {
    Spark& spark = game.am_effect[static_cast<std::size_t>(i)];
    if (spark.life <= 0) return;
    piirra_boxi(spark.x, spark.y, spark.x, spark.y, spark.colour);
    // The step is -2 to 1 on both axes, so sparks tend to drift up and to the left.
    spark.x += play::random_below(4) - 2;
    spark.y += play::random_below(4) - 2;
    --spark.life;
    if (game.aani == 1) platform::sound(50 + play::random_below(50));
}
