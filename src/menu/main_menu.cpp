/*
 * Runs the main menu as a loop of drawing, waiting for a key and acting on the chosen row. The
 * shared game.x is both the cursor's pixel row and the menu's state: mainmenu_click moves it,
 * act_on_item switches on it, and a value of 5 or less ends the loop. Since mainmenu_click clears
 * the screen before it returns, the whole menu is drawn again after each key, which also brings
 * changed settings into view.
 */
#include "menu/main_menu.h"

#include <cstdio>

#include "display/screens.h"
#include "display/sprites.h"
#include "input/delay.h"
#include "input/keyboard.h"
#include "input/scan_codes.h"
#include "menu/help_pages.h"
#include "platform/graphics.h"
#include "platform/runtime.h"
#include "sound/music.h"
#include "state/game_codes.h"
#include "state/game_state.h"
#include "state/settings_files.h"

namespace {

constexpr std::int32_t black = 0, green = 2, light_blue = 9;
constexpr std::int32_t cursor_slot = 2;
constexpr std::int32_t cursor_moved = 1, item_selected = 2;
// Must equal the spacing of the rows below: the cursor has to land exactly on a row for
// act_on_item to match it.
constexpr std::int32_t step = 20;
constexpr std::int32_t game_row = 40, sounds_row = 60, music_row = 80, difficulty_row = 100,
                       help_row = 120, exit_row = 140;
// Stored in game.x in place of a row; it has to stay at or below the 5 that mainmenu tests
// against.
constexpr std::int32_t game_chosen = 1;

const char* music_line(std::int8_t choice) {
    const codes::MusicChoice* music = codes::music_choice(choice);
    return music ? music->menu_line : nullptr;
}

const char* difficulty_line(std::int8_t difficulty) {
    switch (difficulty) {
        case codes::star_master:
            return "DIFFICULTY: Star master";
        case codes::real_spacewarrior:
            return "DIFFICULTY: Real spacewarrior";
        case codes::skilled_pilot:
            return "DIFFICULTY: Skilled pilot";
        case codes::novice_pilot:
            return "DIFFICULTY: Novice pilot";
        case codes::practice:
            return "DIFFICULTY: PRACTISE";
        default:
            return nullptr;
    }
}

// NO MUSIC, BATTLE, SPACE DANCE, CURSED, COMPUTER and round again.
std::int8_t next_music(std::int8_t choice) {
    // An unknown choice is returned as it is. The + 1 below needs the music codes to be
    // consecutive, with computer the last.
    if (!codes::music_choice(choice)) return choice;
    return choice == codes::computer ? codes::no_music : static_cast<std::int8_t>(choice + 1);
}

// Downward from Novice pilot to Star master, then the practice course, then Novice pilot.
std::int8_t next_difficulty(std::int8_t difficulty) {
    if (difficulty < codes::star_master || difficulty > codes::practice) return difficulty;
    return difficulty == codes::star_master ? codes::practice
                                            : static_cast<std::int8_t>(difficulty - 1);
}

// A value no line stands for (only a damaged settings file gives one) shows nothing.
void item(std::int32_t row, const char* text) {
    if (text) kirjoitaXY(20, row, text, green, black);
}

// Draws text only and erases nothing, so it relies on a cleared screen; otherwise a shorter line
// would leave the end of a longer one behind.
void draw_menu() {
    kirjoitaXY(20, 170, "Use arrow keys to move in menu.", light_blue, black);
    kirjoitaXY(20, 183, "Use space to select an option.", light_blue, black);
    kirjoitaXY(20, 10, menu_title, green, black);
    item(game_row, "GAME");
    item(sounds_row, game.aani == 1 ? "SOUNDS ON" : "SOUNDS OFF");
    item(music_row, music_line(game.mika_musa));
    item(difficulty_row, difficulty_line(game.hardnes));
    item(help_row, "HELP");
    item(exit_row, "EXIT");
}

// The new settings hold for this run whether or not the file could keep them.
void save_settings() {
    if (!write_settings())
        std::fprintf(stderr,
                     "korvanex: could not write korvanex.snd; the settings hold for this "
                     "run only\n");
}

void clear_screen() {
    platform::GrFilledBox(0, 0, 320, 200, black);
}

// Back to the system's text screen and keyboard, a word of farewell, one key, and the end.
[[noreturn]] void leave_game() {
    leave_graphics();
    // Comes before getkey, so that the system's own handler is back to receive the farewell key.
    resetkeyhandler();
    platform::console_printf("%s\n", closing_banner);
    platform::getkey();
    platform::exit(1);
}

void act_on_item() {
    switch (game.x) {
        case game_row:
            // Overwrites the row with 1, which ends the loop in mainmenu; the other items that
            // return here leave game.x alone in this switch, so the cursor stays where it was.
            game.x = game_chosen;
            break;
        case sounds_row:
            game.aani = game.aani == 1 ? 0 : 1;
            save_settings();
            break;
        case music_row:
            game.mika_musa = next_music(game.mika_musa);
            save_settings();
            // Takes no argument, so the new choice has to be in the game state before this call.
            lue_muza();
            game.laske_musa = 0;
            break;
        case difficulty_row:
            game.hardnes = next_difficulty(game.hardnes);
            save_settings();
            break;
        case help_row:
            help_pages();
            break;
        case exit_row:
            // Never returns, so no break is needed before the default case.
            leave_game();
        default:
            break;
    }
}

}  // namespace

std::int32_t mainmenu_click(std::int32_t top, std::int32_t bottom) {
    for (;;) {
        sprite_do(10, game.x, 10, 10, cursor_slot, 1, 0);
        std::int32_t result = 0;
        // The limit is part of each key's test: with Up and Down both held, Up wins, except at the
        // top row, where Down gets its turn. The limit is checked before the step, so top and
        // bottom must lie a multiple of 20 from game.x.
        if (key_down(scan::up) && top < game.x) {
            game.x -= step;
            result = cursor_moved;
        } else if (key_down(scan::down) && game.x < bottom) {
            game.x += step;
            result = cursor_moved;
        } else if (key_down(scan::space)) {
            result = item_selected;
        }
        if (result != 0) {
            // Sets the repeat rate of a held key, which acts again on the next call: with nopee at
            // 400 this is 1200 units, or 120 milliseconds.
            viive(3 * game.nopee);
            clear_screen();
            return result;
        }
    }
}

void mainmenu() {
    platform::sound(0);
    clear_screen();
    game.x = game_row;
    while (game.x > 5) {
        // Cursor moves stay in this inner loop; only Space leaves it and reaches act_on_item.
        do
            draw_menu();
        while (mainmenu_click(game_row, exit_row) == cursor_moved);
        act_on_item();
    }
}
