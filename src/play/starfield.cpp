/*
 * Scatters thirty stars and moves them down the field, white ones two rows a frame and grey ones
 * one. Both loops count in the shared `game.n` and leave it at 30.
 */
#include "play/starfield.h"

#include "display/frame_buffer.h"
#include "play/play_rules.h"
#include "state/game_state.h"

namespace {
constexpr std::int32_t white = 15, grey = 7;
constexpr std::int32_t lowest_drawn_row = 186;
constexpr std::int32_t top_row = 11;
}  // namespace

void staralustus() {
    for (game.n = 0; game.n < 30; ++game.n) {
        Star& star = game.bgstars[static_cast<std::size_t>(game.n)];
        star.x = 10 + play::random_below(300);
        star.y = 10 + play::random_below(175);
        star.colour = game.n < 15 ? white : grey;
    }
}

void starshow() {
    for (game.n = 0; game.n < 30; ++game.n) {
        Star& star = game.bgstars[static_cast<std::size_t>(game.n)];
        // A star past row 186 goes back to the top and is not drawn until the next frame.
        if (star.y > lowest_drawn_row) {
            star.y = top_row;
            continue;
        }
        piirra_boxi(star.x, star.y, star.x, star.y, star.colour);
        ++star.y;
        if (star.colour == white) ++star.y;
    }
}
