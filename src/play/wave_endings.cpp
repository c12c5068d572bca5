/*
 * Decides at the end of each frame whether the wave is over and plays the matching screens. The
 * final wave and the last practice wave end in closing pages, set gamestate to the menu and make
 * play_frame return false straight away. An ordinary cleared wave only plays its pause here; the
 * loop stops at the next play_frame call because monta is 0. Practice hints interrupt the wave
 * without ending it.
 */
#include "play/wave_endings.h"

#include <array>
#include <cstdio>

#include "display/screens.h"
#include "input/delay.h"
#include "input/keyboard.h"
#include "input/scan_codes.h"
#include "platform/graphics.h"
#include "platform/runtime.h"
#include "play/in_play_keys.h"
#include "play/play_rules.h"
#include "state/game_codes.h"
#include "state/game_state.h"
#include "state/settings_files.h"

namespace {

constexpr std::int32_t black = 0, blue = 1, green = 2, yellow = 14;
constexpr std::int32_t text_column = 20;

void fill_screen(std::int32_t colour) {
    platform::GrFilledBox(0, 0, 320, 200, colour);
}

// Lines of a closing page, at rows 40, 60, 80, ...
template <std::size_t N>
void draw_page(const std::array<const char*, N>& lines, std::int32_t foreground,
               std::int32_t background) {
    // Line i lands at row 40 + 20 * i, so six lines end at row 140. An eighth line would fall on
    // row 180, where press_enter writes its prompt.
    for (std::size_t i = 0; i < N; ++i)
        kirjoitaXY(text_column, 40 + 20 * static_cast<std::int32_t>(i), lines[i], foreground,
                   background);
}

void press_enter(std::int32_t background) {
    // The wait comes before the first key test, so the ENTER that closed one page does not also
    // close the next unless it is held down.
    viive(game.nopee * 20);
    // The prompt is drawn again on every pass until ENTER is down; if the key is down already, it
    // is not drawn at all.
    while (!key_down(scan::enter))
        kirjoitaXY(text_column, 180, "PRESS ENTER...", black, background);
}

void final_victory() {
    enter_menu_screen();
    kirjoitaXY(text_column, 40, "DEFENCIVE MISSILE LAUNCHED...", green, black);
    viive(game.nopee * 40);
    fill_screen(yellow);
    if (game.aani == 1) {
        // The pitch climbs from 0 to 19 Hz, one step for every two frame delays. The first step is
        // silent, since 0 turns the speaker off.
        for (std::int32_t f = 0; f < 20; ++f) {
            platform::sound(f);
            viive(game.nopee * 2);
        }
        platform::sound(0);
    }
    // The bonus holds for this run whether or not the file could keep it.
    if (!write_settings_after_victory())
        std::fprintf(stderr,
                     "korvanex: could not write korvanex.snd; the bonus holds for this "
                     "run only\n");
    draw_page(std::array{"GAME OVER, YOU WON!!!", "Well... Good luck, wasn't it?",
                         "Play it once more and feel the", "force of your missiles and",
                         "toast all those pissed aliens", "with them!"},
              black, yellow);
    press_enter(yellow);
    fill_screen(blue);
    draw_page(
        std::array{"BONUS UNLOCKED! Now you may shoot", "aliens with TURBO-SPEED MISSILES",
                   "by pressing Z key!!", "The weapon can be used only",
                   "if you're playing PRACTISE levels or", "normal levels with NOVICE pilot."},
        yellow, blue);
    press_enter(blue);
    // This replaces the next_wave that wave_setup stored, which would otherwise still stand when
    // play returns.
    game.gamestate = codes::to_the_menu;
}

void practice_completed() {
    enter_menu_screen();
    // A tone from the last frame would otherwise go on sounding behind the page, which waits for a
    // key.
    platform::sound(0);
    fill_screen(green);
    draw_page(std::array{"PRACTISE COMPLETED", "Now you are ready to kick", "some alien butt...",
                         "(higher difficulties)"},
              black, green);
    // The prompt on yellow over the green page, as it always was.
    press_enter(yellow);
    game.gamestate = codes::to_the_menu;
}

// The pause before the next wave: thirty frames of a 1000 Hz tone, each broken off at its end;
// with the sound effects off a silent wait as long.
void wave_cleared() {
    platform::sound(0);
    platform::clrscr();
    platform::console_printf("\nAliens ahead...\n");
    // gamestate is left alone here: it still holds the next_wave set by wave_setup, unless a key
    // handler changed it in this frame.
    for (int beep = 0; beep < 30; ++beep) {
        play::effect_tone(1000);
        viive(game.nopee);
        play::effect_tone(0);
    }
}

// Ties a text to one alien of one practice wave; explosion is the index of that alien, as each
// alien has its own entry in posahdus.
struct Hint {
    std::int32_t wave;
    std::size_t explosion;
    const char* text;
};

// A hint shows in the frame in which its alien is hit: only then does the explosion's timer
// end a frame at 1.
constexpr std::array<Hint, 4> hints{{
    {105, 3,
     "Is this too fast... or too slow, eh?\nIf is, you may set speed by pressing F5\n"
     "Press ENTER to continue\n"},
    {106, 3,
     "Oh! I'm so damn good!\nMaybe... But still remember saving!\nJust press F2 to save game.\n"
     "Press ENTER to continue\n"},
    {107, 9,
     "Oh yeah! This is my favourite level!\nYes! And if you have saved in this\n"
     "level you may load THIS level\nanytime you want if you just press F3\n"
     "Press ENTER to continue\n"},
    {108, 3,
     "If you just can't remember keys\nremeber even this one: F1,\nthe helpscreen\n"
     "Press ENTER to continue\n"},
}};

void practice_hints() {
    for (const Hint& hint : hints) {
        // Each wave code stands in the table once, so at most one hint can show in a frame.
        if (game.alienwave != hint.wave || game.posahdus[hint.explosion].timer != 1) continue;
        platform::sound(0);
        platform::clrscr();
        // The text goes in as an argument, so a percent sign in a hint would print as it is.
        platform::console_printf("%s", hint.text);
        kuppaa();
    }
}

}  // namespace

bool wave_end_tests() {
    // The final wave is won by lasting long enough: the frame counter decides, not the number of
    // aliens left.
    if (game.alienwave == codes::final_wave && game.ammuslaskuri > codes::final_wave_frames) {
        final_victory();
        return true;
    }
    // monta is also 0 after a lost ship or a wave left by key, so the armor must be tested as
    // well.
    const bool cleared = game.monta == 0 && game.enu >= 0;
    // This test must come before the ordinary one below, or the last practice wave would announce
    // more aliens instead of closing the course.
    if (game.alienwave == codes::last_practice_wave && cleared) {
        practice_completed();
        return true;
    }
    if (cleared) wave_cleared();
    practice_hints();
    return false;
}
