#include <gtest/gtest.h>

#include "shell/korvanex.h"
#include "test_machine.h"

namespace {

// A player who holds SPACE and sweeps the ship from side to side.
std::string sweeping_player(double seconds) {
    std::string keys = "0 down ENTER\n0.000001 up ENTER\n1 down SPACE\n";
    bool right = true;
    for (double t = 1; t < seconds; t += 1.6, right = !right) {
        keys += std::to_string(t) + (right ? " down RIGHT\n" : " down LEFT\n");
        keys += std::to_string(t + 1.6) + (right ? " up RIGHT\n" : " up LEFT\n");
    }
    return keys;
}

TEST(PlayScenario, AWholeWaveIsPlayedUntilItsAliensAreGone) {
    ScratchDirectory dir;
    platform::VirtualSetup setup = setup_with_keys(sweeping_player(120), 120);
    setup.machine.current_directory = dir.path();
    TestMachine t(setup);
    t.run(korvanex_main);
    // Wave 49 comes only once all ten explosions of wave 48 have ended.
    EXPECT_GT(game.alienwave, 48) << "the first wave was never cleared";
}

}  // namespace
