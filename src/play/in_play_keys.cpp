/*
 * Handles the keys that interrupt a wave: each opens a blocking screen or ends the wave. Frames
 * stand still while a screen is open, since in_play_keys runs inside play_frame. Ending a wave is
 * done only through shared state: leave_wave records where to go in gamestate and zeroes monta,
 * and the next play_frame call returns false.
 */
#include "play/in_play_keys.h"

#include "display/screens.h"
#include "input/delay.h"
#include "input/keyboard.h"
#include "input/scan_codes.h"
#include "input/speed_screen.h"
#include "platform/runtime.h"
#include "play/play_rules.h"
#include "state/game_codes.h"
#include "state/game_state.h"
#include "state/settings_files.h"

namespace {

void help_screen() {
    platform::clrscr();
    platform::console_printf(
        "KEY COMMANDS\n\n\nMOVEMENT:\n<- and -> = Move the ship\n"
        "SPACE = Shoot a missile\n\n\nOTHER:\n");
    platform::console_printf(
        "F1 = This screen\nF2 = Save game\nF3 = Load game\nESC = Pause\n"
        "F5 = Set speed\n\n\nPRESS ENTER\n");
    kuppaa();
}

// Ends the wave at the frame loop's next test.
void leave_wave(std::int8_t gamestate) {
    game.gamestate = gamestate;
    game.monta = 0;
    // With monta at 0, an armor of 0 or more would count as a cleared wave in wave_end_tests, so
    // enu has to be overwritten too.
    game.enu = codes::leave_the_wave;
}

void pause_screen() {
    platform::sound(0);
    platform::clrscr();
    platform::console_printf("\nGAME PAUSED\n");
    // Normal wave codes start at 48, so code 48 shows as wave 1 and code 99 as wave 52. Codes
    // above the normal range get no number.
    if (game.alienwave <= codes::last_normal_wave_code)
        platform::console_printf("Current alienwave: %d / 52", game.alienwave - 47);
    platform::console_printf("\n\n- Press SPACE to continue\n- Press ENTER to exit\n");
    // SPACE also fires, so without this wait a key still held from shooting would close the pause
    // at once.
    viive(game.nopee * 10);
    for (;;) {
        if (key_down(scan::enter)) {
            leave_wave(codes::to_the_menu);
            return;
        }
        if (key_down(scan::space)) return;
    }
}

// The file is written before the message, so that the message tells the truth; a failed write
// leaves the old saved game as it was.
void save_question() {
    platform::sound(0);
    platform::clrscr();
    platform::console_printf("\nDO YOU WANT TO OVERWRITE (y/n)?\n");
    for (;;) {
        if (key_down(scan::y)) break;
        if (key_down(scan::n)) return;
    }
    platform::clrscr();
    if (write_saved_wave())
        platform::console_printf("\n\nGAME SAVED\n");
    else
        platform::console_printf("\n\nGAME NOT SAVED:\nkorvanex.sav could not be written\n");
    viive(game.nopee * 10);
}

void speed_screen() {
    platform::sound(0);
    enter_menu_screen();
    game.nopee = saada_nopeus();
    enter_play_screen();
    // A frame of play clears only the inside of the field, so the border must be drawn again here
    // after the menu screen.
    play::draw_border_and_field();
}

}  // namespace

void kuppaa() {
    while (!key_down(scan::enter)) {
    }
}

void in_play_keys() {
    if (key_down(scan::f1)) help_screen();
    if (key_down(scan::esc)) pause_screen();
    if (key_down(scan::f2)) save_question();
    if (key_down(scan::f3)) leave_wave(codes::load_saved_wave);
    if (key_down(scan::f5)) speed_screen();
}
