/*
 * Runs explosions on a timer per alien: start_explosion sets it to 0, and each explosion_step
 * raises it by one and draws the squares that many pixels from the centre.
 */
#include "play/explosions.h"

#include "display/frame_buffer.h"
#include "play/play_rules.h"
#include "state/game_state.h"

namespace {
constexpr std::int32_t yellow = 14;
constexpr std::int32_t last_frame = 8;
}  // namespace

void start_explosion(int j) {
    Explosion& e = game.posahdus[static_cast<std::size_t>(j)];
    e.x = game.alienx[static_cast<std::size_t>(j)] + 10;
    e.y = game.alieny[static_cast<std::size_t>(j)] + 10;
    e.timer = 0;
}

void explosion_step(int j) {
    Explosion& e = game.posahdus[static_cast<std::size_t>(j)];
    if (e.timer >= last_frame) return;
    play::effect_tone(e.timer + 10);
    const std::int32_t t = ++e.timer;
    // Counted down once per explosion, since a timer at 8 returns at the top from then on.
    if (t == last_frame) --game.monta;
    piirra_boxi(e.x + t, e.y, e.x + t + 2, e.y + 2, yellow);
    piirra_boxi(e.x - t, e.y, e.x - t + 2, e.y + 2, yellow);
    piirra_boxi(e.x, e.y + t, e.x + 2, e.y + t + 2, yellow);
    piirra_boxi(e.x, e.y - t, e.x + 2, e.y - t + 2, yellow);
}
