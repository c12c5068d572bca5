#include <gtest/gtest.h>

#include "shell/korvanex.h"
#include "test_machine.h"

namespace {

// A player who holds ENTER through the speed screen and the logo, then holds SPACE (which
// chooses GAME once the intro has run, and the first wave starts at about 9.5 s) and sweeps the
// ship from side to side from `start` on.
std::string sweeping_player(double start, double seconds) {
    std::string keys = "0 down ENTER\n1 up ENTER\n1 down SPACE\n";
    bool right = true;
    for (double t = start; t < start + seconds; t += 1.6, right = !right) {
        keys += std::to_string(t) + (right ? " down RIGHT\n" : " down LEFT\n");
        keys += std::to_string(t + 1.6) + (right ? " up RIGHT\n" : " up LEFT\n");
    }
    return keys;
}

TEST(PlayScenario, AWholeWaveIsPlayedUntilItsAliensAreGone) {
    ScratchDirectory dir;
    platform::VirtualSetup setup = setup_with_keys(sweeping_player(10.36, 120), 130.36);
    setup.machine.current_directory = dir.path();
    TestMachine t(setup);
    t.run(korvanex_main);
    // Wave 49 comes only once all ten explosions of wave 48 have ended.
    EXPECT_GT(game.alienwave, 48) << "the first wave was never cleared";
}

}  // namespace
