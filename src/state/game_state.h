#pragma once
// Every global of the game, in one object. Its default values are those the program has when
// it is loaded; a test or the simulator starts the program afresh with `game = GameState{}`.
// The names are the game's own (docs/architecture.md has a glossary); what their numbers stand
// for is named in state/game_codes.h.

#include <array>
#include <cstdint>

#include "platform/dos_file.h"
#include "platform/runtime.h"

struct Explosion {
    std::int32_t x = 0, y = 0;  // centre: the alien's corner + 10 when it was hit
    std::int32_t timer = 0;     // 0..7 while it plays, 8 once ended, 10 unused this wave
};

// A launch spark beside the ship; `life` 0 is an idle one.
struct Spark {
    std::int32_t life = 0;    // frames left to glow
    std::int32_t colour = 0;  // a palette index of the play screen
    std::int32_t y = 0, x = 0;
};

struct Star {
    std::int32_t x = 0;       // column, 10..309, fixed once placed
    std::int32_t y = 0;       // row, moving down every frame
    std::int32_t colour = 0;  // 15 white or 7 grey, which also sets its speed
};

struct GameState {
    // The outer loop
    std::int8_t gamestate = 0;     // what the next pass does: codes::to_the_menu, next_wave, ...
    std::int8_t hardnes = 3;       // the difficulty: codes::star_master .. novice_pilot, practice
    std::int32_t x = 0;            // the menu's cursor row, the ship's column in play
    std::int32_t alienwave = 0;    // the code of the wave played (codes::first_wave, ...)
    std::int32_t nopee = 0;        // the speed: delay units a play frame
    std::int32_t aani = 0;         // sound effects, 1 = on
    std::uint8_t* buf = nullptr;   // the play screen's frame buffer, 64000 bytes
    std::int8_t mika_musa = 0;     // the music: codes::no_music or one of the four tunes
    std::int8_t pelilapaisty = 0;  // the bonus: 24 once the final wave is won, else 0
    platform::DosFile save;        // shared by the settings, saved-game and wave files

    // The key table and its handler
    std::array<std::uint8_t, 128> keybuffer{};  // 1 while the key of that scan code is down
    std::int8_t installed = 0;                  // 1 while the game's handler is in place
    platform::InterruptVector original{};       // the keyboard interrupt before the game's
    platform::InterruptVector info{};           // the game's own handler

    // Play: the aliens of the wave, the missiles and shots (codes::free_slot marks a free
    // slot), the effects
    std::int8_t enu = 0;               // armor; below 0 the ship is lost
    std::int8_t monta = 0;             // aliens whose explosion has not ended
    std::int32_t ammuslaskuri = 0;     // the latest missile's slot; the final wave's frame count
    std::int32_t ammuslaskuri_al = 0;  // the slot of the next alien shot
    std::array<std::int32_t, 10> alienx{};       // left column of each alien's picture
    std::array<std::int32_t, 10> alieny{};       // top row; an alien never changes it
    std::array<std::int32_t, 10> aliensuunta{};  // codes::moving_left or moving_right
    std::array<std::int32_t, 10> alientype{};    // kind 2..7 (its picture's slot), or destroyed
    std::array<std::int32_t, 100> ammusx{};      // the player's missiles: column
    std::array<std::int32_t, 100> ammusy{};      //   and row
    std::array<std::int32_t, 100> ammusx_al{};   // the aliens' shots: column
    std::array<std::int32_t, 100> ammusy_al{};   //   row
    std::array<std::int32_t, 100> ammustype{};   //   and colour
    std::array<Explosion, 10> posahdus{};        // an explosion for each alien
    std::array<Spark, 10> am_effect{};           // the launch sparks; a launch lights 1..9
    std::array<Star, 30> bgstars{};              // the starfield

    // Pictures: slot 1 the ship (or the logo), 2..7 the alien kinds; and the music table
    std::array<std::uint8_t, 225> sprite1{};
    std::array<std::uint8_t, 100> sprite2{};
    std::array<std::uint8_t, 100> sprite3{};
    std::array<std::uint8_t, 100> sprite4{};
    std::array<std::uint8_t, 100> sprite5{};
    std::array<std::uint8_t, 100> sprite6{};
    std::array<std::uint8_t, 100> sprite7{};
    std::array<std::int8_t, 1000> musa{};  // the tune: a tone a play frame, 0 silence
    std::int32_t laske_musa = 0;           // the entry of the tune played last, 0..995

    // Loop indexes shared by the game's routines
    std::int8_t n = 0;
    std::int8_t joku = 0;
};

extern GameState game;
