#pragma once
// Every global of the game, in one object. Its default values are those the program has when
// it is loaded; a test or the simulator starts the program afresh with `game = GameState{}`.

#include <array>
#include <cstdint>

#include "platform/dos_file.h"
#include "platform/runtime.h"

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

    // Pictures: slot 1 the ship (or the logo), 2..7 the alien kinds; and the music table
    std::array<std::uint8_t, 225> sprite1{};
    std::array<std::uint8_t, 100> sprite2{};
    std::array<std::uint8_t, 100> sprite3{};
    std::array<std::uint8_t, 100> sprite4{};
    std::array<std::uint8_t, 100> sprite5{};
    std::array<std::uint8_t, 100> sprite6{};
    std::array<std::uint8_t, 100> sprite7{};
    std::array<std::int8_t, 1000> musa{};

    // Loop indexes shared by the game's routines
    std::int8_t n = 0;
    std::int8_t joku = 0;
};

extern GameState game;
