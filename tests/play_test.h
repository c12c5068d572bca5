#pragma once
// A wave's state on a fresh machine, for the play routine's steps.

#include <vector>

#include "display/sprites.h"
#include "play/play_rules.h"
#include "test_machine.h"

class PlayTest : public InScratchDirectory {
  protected:
    PlayTest() : frame(64000, 0), machine(in_directory(dir.path(), data_directory)) {
        fresh_wave();
    }

    // A wave with every slot free, no alien alive, the ship at 100, speed 400, no music.
    void fresh_wave() {
        game.buf = frame.data();
        game.ammusx.fill(play::free_slot);
        game.ammusx_al.fill(play::free_slot);
        for (Explosion& e : game.posahdus)
            e.timer = 10;
        game.alientype.fill(play::destroyed);
        game.monta = 10;
        game.x = 100;
        game.nopee = 400;
        game.alienwave = 48;
        game.mika_musa = 1;
    }

    // A live alien of a kind at a place, not moving.
    void place_alien(int j, std::int32_t x, std::int32_t y, std::int32_t kind = 2) {
        const auto a = static_cast<std::size_t>(j);
        game.alienx[a] = x;
        game.alieny[a] = y;
        game.alientype[a] = kind;
        game.aliensuunta[a] = 0;
    }

    std::uint8_t pixel(int x, int y) const { return frame[static_cast<std::size_t>(y * 320 + x)]; }

    std::vector<std::uint8_t> frame;
    TestMachine machine;
};
