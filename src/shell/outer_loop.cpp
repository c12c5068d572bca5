/*
 * Sets the program up once, then repeats passes of menu and play without end. The passes share the
 * global `game`: what the menu or the last wave left in gamestate, x and hardnes decides which
 * alienwave peligame plays next. Nothing here returns to the caller; a failed start-up leaves
 * through platform::exit.
 */
#include "shell/outer_loop.h"

#include "display/frame_buffer.h"
#include "display/screens.h"
#include "display/sprites.h"
#include "input/delay.h"
#include "input/keyboard.h"
#include "input/scan_codes.h"
#include "input/speed_screen.h"
#include "menu/intro.h"
#include "menu/logo_screen.h"
#include "menu/main_menu.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "platform/runtime.h"
#include "play/peligame.h"
#include "shell/data_check.h"
#include "shell/start_up.h"
#include "sound/music.h"
#include "state/game_codes.h"
#include "state/game_state.h"
#include "state/settings_files.h"

namespace {

void start_up() {
    // What a run stopped in the middle of a write left behind.
    for (const std::string& name : state_file_names())
        platform::remove_stale_temporaries(name.c_str());
    // Checked before the key handler is installed, so this exit has nothing to undo, while the one
    // below must first take the handler out.
    if (!data_files_complete()) platform::exit(1);
    setkeyhandler();
    game.buf = platform::allocate_conventional(frame_buffer_size);
    if (!game.buf) {
        platform::console_printf("Not enought conventional memory!\n");
        resetkeyhandler();
        platform::exit(1);
    }
    platform::srand(static_cast<unsigned>(platform::time()));
    enter_menu_screen();
    game.nopee = saada_nopeus();
    platform::GrFilledBox(0, 0, 320, 200, 0);
    logo_screen();
    read_play_pictures();
    alkudemo();
    // Comes before lue_muza, which picks the tune by the mika_musa set here.
    read_settings();
    lue_muza();
}

// One pass: the menu if play left for it, then the wave that comes next, played once.
void outer_loop_pass() {
    if (game.aani == 1) platform::sound(0);
    if (game.gamestate == codes::to_the_menu) {
        enter_menu_screen();
        mainmenu();
    }
    if (game.x == 1 && game.hardnes != codes::practice) {
        enter_play_screen();
        // Three play frames' worth of delay units: with nopee 4 the wait is 12.
        viive(game.nopee * 3);
        game.alienwave = codes::first_wave;
    }
    if (game.x == 1 && game.hardnes == codes::practice) {
        // The welcome text belongs on the menu screen, so the play screen is entered only after
        // it.
        practice_welcome_screen();
        game.alienwave = codes::first_practice_wave;
        enter_play_screen();
        viive(game.nopee * 3);
    }
    if (game.gamestate == codes::load_saved_wave) read_saved_wave();
    // After wave 48 is played this makes it 49. With same_wave_again neither line applies, and
    // alienwave stands for another try.
    if (game.gamestate == codes::next_wave) ++game.alienwave;
    peligame();
}

}  // namespace

void practice_welcome_screen() {
    platform::GrFilledBox(0, 0, 320, 200, 0);
    kirjoitaXY(120, 50, "WELCOME TO", 9, 0);
    kirjoitaXY(50, 70, "Space Warrior Training System", 9, 0);
    kirjoitaXY(30, 110, "Use LEFT and RIGHT arrowkeys to move.", 9, 0);
    kirjoitaXY(40, 130, "Use SPACEBAR to shoot a missile.", 9, 0);
    kirjoitaXY(55, 150, "Press ESC to pause game.", 9, 0);
    // ENTER is tested before each drawing, so the prompt is written only while the key is up.
    while (!key_down(scan::enter))
        kirjoitaXY(120, 180, "PRESS ENTER", 1, 0);
}

void game_main() {
    start_up();
    for (;;)
        outer_loop_pass();
}
