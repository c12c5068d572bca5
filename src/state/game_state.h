#pragma once
// Every global of the game, in one object. Its default values are those the program has when
// it is loaded; a test or the simulator starts the program afresh with `game = GameState{}`.

#include <array>
#include <cstdint>

#include "platform/dos_file.h"
#include "platform/runtime.h"

struct Explosion {
    std::int32_t x = 0, y = 0;  // centre
    std::int32_t timer = 0;     // 0..7 while it plays, 8 once ended, 10 unused this wave
};

struct Spark {
    std::int32_t life = 0, colour = 0, y = 0, x = 0;
};

struct Star {
    std::int32_t x = 0, y = 0, colour = 0;
};

struct GameState {
    // The outer loop
    std::int8_t gamestate = 0;  // 0 menu, 1 next wave, 76 'L' load the saved wave, 114 'r' again
    std::int8_t hardnes = 3;    // 0 Star master .. 3 Novice pilot, 4 the practice course
    std::int32_t x = 0;         // the menu's cursor row, the ship's column in play
    std::int32_t alienwave = 0;
    std::int32_t nopee = 0;       // delay units a play frame
    std::int32_t aani = 0;        // sound effects, 1 = on
    std::uint8_t* buf = nullptr;  // the play screen's frame buffer, 64000 bytes
    std::int8_t mika_musa = 0;
    std::int8_t pelilapaisty = 0;
    platform::DosFile save;  // shared by the settings, saved-game and wave files

    // The key table and its handler
    std::array<std::uint8_t, 128> keybuffer{};
    std::int8_t installed = 0;
    platform::InterruptVector original{};
    platform::InterruptVector info{};

    // Play: the aliens of the wave, missiles and shots (400 marks a free slot), effects
    std::int8_t enu = 0;               // armor; below 0 the ship is lost
    std::int8_t monta = 0;             // aliens whose explosion has not ended
    std::int32_t ammuslaskuri = 0;     // the latest missile's slot; the final wave's frame count
    std::int32_t ammuslaskuri_al = 0;  // the slot of the next alien shot
    std::array<std::int32_t, 10> alienx{};
    std::array<std::int32_t, 10> alieny{};
    std::array<std::int32_t, 10> aliensuunta{};  // '<' or '>'
    std::array<std::int32_t, 10> alientype{};    // 2..7, or 'X' once destroyed
    std::array<std::int32_t, 100> ammusx{};
    std::array<std::int32_t, 100> ammusy{};
    std::array<std::int32_t, 100> ammusx_al{};
    std::array<std::int32_t, 100> ammusy_al{};
    std::array<std::int32_t, 100> ammustype{};
    std::array<Explosion, 10> posahdus{};
    std::array<Spark, 10> am_effect{};
    std::array<Star, 30> bgstars{};

    // Pictures: slot 1 the ship (or the logo), 2..7 the alien kinds; and the music table
    std::array<std::uint8_t, 225> sprite1{};
    std::array<std::uint8_t, 100> sprite2{};
    std::array<std::uint8_t, 100> sprite3{};
    std::array<std::uint8_t, 100> sprite4{};
    std::array<std::uint8_t, 100> sprite5{};
    std::array<std::uint8_t, 100> sprite6{};
    std::array<std::uint8_t, 100> sprite7{};
    std::array<std::int8_t, 1000> musa{};
    std::int32_t laske_musa = 0;  // the entry of the tune played last, 0..995

    // Loop indexes shared by the game's routines
    std::int8_t n = 0;
    std::int8_t joku = 0;
};

extern GameState game;
