#include "menu/intro.h"

#include "display/screens.h"
#include "display/sprites.h"
#include "input/delay.h"
#include "platform/graphics.h"
#include "state/game_state.h"

namespace {

constexpr std::int32_t black = 0, cyan = 3, red = 4, magenta = 5, light_blue = 9, light_red = 12,
                       yellow = 14;
constexpr std::int32_t ship_slot = 1, robot_slot = 4;
constexpr std::int32_t onto_menu_screen = 0;
// The missile camera's view: a round window in the middle of the screen.
constexpr std::int32_t view_x = 160, view_y = 100, view_radius = 60;

void fire_missile() {
    for (std::int32_t y = 145; y >= 81; --y) {
        platform::GrFilledBox(154, y, 156, y + 4, black);  // the last step's missile
        platform::GrLine(155, y, 155, y + 2, light_blue);
        platform::GrPlot(154, y + 3, light_blue);
        platform::GrPlot(156, y + 3, light_blue);
        viive(game.nopee);
    }
}

// The alien grows around (150, 100) from nothing to 70 x 70 pixels, each step erased by the
// dark view; step 0, at scale 0, only waits.
void zoom_in() {
    for (std::int32_t i = 0; i <= 7; ++i) {
        sprite_do(150 - 5 * i, 100 - 5 * i, 10, 10, robot_slot, i, onto_menu_screen);
        viive(10 * game.nopee);
        platform::GrFilledCircle(view_x, view_y, view_radius, black);
    }
}

// Black grows down from the top, ten rows a step; from step 20 on it covers the screen and the
// steps only wait.
void wipe() {
    for (std::int32_t i = 0; i <= 31; ++i) {
        platform::GrFilledBox(0, 0, 320, 10 * i, black);
        viive(game.nopee / 2);
    }
}

}  // namespace

void alkudemo() {
    sprite_do(145, 30, 10, 10, robot_slot, 2, onto_menu_screen);
    sprite_do(140, 150, 15, 15, ship_slot, 2, onto_menu_screen);
    viive(20 * game.nopee);
    fire_missile();

    platform::GrFilledBox(0, 0, 320, 200, magenta);
    platform::GrFilledCircle(view_x, view_y, view_radius, black);
    kirjoitaXY(0, 0, "MISSILE CAMERA:", light_red, magenta);
    zoom_in();

    platform::GrFilledCircle(view_x, view_y, view_radius, yellow);
    viive(15 * game.nopee);
    platform::GrFilledCircle(view_x, view_y, view_radius, cyan);
    kirjoitaXY(110, 80, "KORVANEX", red, cyan);
    kirjoitaXY(110, 100, "v.1.01", red, cyan);
    viive(15 * game.nopee);
    wipe();
}
