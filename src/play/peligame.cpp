/*
 * Plays one wave by calling play_frame until it returns false. A frame draws the field, steps
 * missiles, shots and aliens, shows the result, waits, and only then reads the keys, so a move of
 * the ship is seen one frame later. Wave state lives in the shared game object: monta at 0 or
 * below stops the loop, and gamestate tells the caller what comes next.
 */
#include "play/peligame.h"

#include "display/frame_buffer.h"
#include "display/sprites.h"
#include "input/delay.h"
#include "input/keyboard.h"
#include "input/scan_codes.h"
#include "platform/runtime.h"
#include "play/aliens.h"
#include "play/explosions.h"
#include "play/in_play_keys.h"
#include "play/missiles.h"
#include "play/play_rules.h"
#include "play/starfield.h"
#include "play/wave_endings.h"
#include "play/wave_setup.h"
#include "sound/music.h"
#include "state/game_codes.h"
#include "state/game_state.h"

namespace {

constexpr std::int32_t countdown_red = 12;
constexpr std::int32_t rightmost = 274, leftmost = 15, ship_step = 6;

}  // namespace

bool play_frame() {
    if (game.monta <= 0) return false;
    piirra_boxi(10, 10, 310, 190, 0);
    starshow();
    sprite_do(game.x, play::ship_row, 15, 15, 1, 2, 1);
    play::draw_armor_bar();
    if (game.alienwave == codes::final_wave) {
        // In the final wave ammuslaskuri counts frames instead of missile slots. The bar's right
        // edge moves in one column every ten frames, and wave_end_tests declares victory from the
        // same counter.
        ++game.ammuslaskuri;
        piirra_boxi(10, 20, 80 - game.ammuslaskuri / 10, 30, countdown_red);
    }
    // The frame still runs to its end after this screen; the negative armor keeps wave_end_tests
    // from taking monta 0 for a cleared wave.
    if (game.enu < 0) game_over_screen();
    for (int i = 0; i < play::slots; ++i) {
        missile_step(i);
        alien_shot_step(i);
    }
    for (int j = 0; j < play::aliens; ++j) {
        spark_step(j);
        explosion_step(j);
        if (game.alientype[static_cast<std::size_t>(j)] != codes::destroyed) alien_step(j);
    }
    musiikit();
    flippaa();
    viive(game.nopee);
    // Tones started during the frame sound through the delay above and are cut here.
    if (game.aani == 1 || game.mika_musa != codes::no_music) platform::sound(0);
    // From the starting column 100 in steps of 6, the ship's last move right is from 274 to 280
    // and its last move left from 16 to 10.
    if (key_down(scan::right) && game.x <= rightmost) game.x += ship_step;
    if (key_down(scan::left) && game.x > leftmost) game.x -= ship_step;
    // launch_step would wrap the counter at 95 and use it as a slot number, so it must stay out of
    // the final wave.
    if (game.alienwave != codes::final_wave) launch_step();
    in_play_keys();
    return !wave_end_tests();
}

void game_over_screen() {
    flippaa();
    platform::sound(0);
    // The menu is the default, so ENTER only has to return; CONTROL overwrites it.
    game.gamestate = codes::to_the_menu;
    game.monta = 0;
    platform::clrscr();
    platform::console_printf("\nGAME OVER\n\n- Press ENTER to exit\n- Press CONTROL to restart\n");
    viive(game.nopee * 10);
    for (;;) {
        if (key_down(scan::enter)) return;
        if (key_down(scan::ctrl)) {
            game.gamestate = codes::same_wave_again;
            return;
        }
    }
}

void peligame() {
    if (!wave_setup()) {
        // No such wave: back to the menu, with x left as play leaves it.
        game.gamestate = codes::to_the_menu;
        game.x = 100;
        return;
    }
    while (play_frame()) {
    }
}
