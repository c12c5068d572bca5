/*
 * Small helpers shared by the play code for chance, effect tones and painting the border.
 */
#include "play/play_rules.h"

#include "display/frame_buffer.h"
#include "platform/runtime.h"
#include "state/game_state.h"

namespace play {

std::int32_t random_below(std::int32_t k) {
    return platform::rand() % k;
}

void effect_tone(std::int32_t hz) {
    if (game.aani == 1) platform::sound(hz);
}

void draw_border_and_field() {
    piirra_boxi(0, 0, 319, 199, border);
    piirra_boxi(10, 10, 310, 190, 0);
}

void redraw_left_strip() {
    piirra_boxi(0, 0, 9, 199, border);
}

void draw_armor_bar() {
    // Armor 3 draws four boxes, from rows 81, 91, 101 and 111; armor -1 draws none.
    for (std::int32_t box = 0; box <= game.enu; ++box)
        piirra_boxi(0, 81 + 10 * box, 9, 88 + 10 * box, armor_green);
}

}  // namespace play
