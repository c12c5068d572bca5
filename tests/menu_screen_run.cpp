/*
 * Builds a fresh machine for each run, sets up the menu screen on it and times the routine alone.
 */
#include "menu_screen_run.h"

#include "display/screens.h"
#include "display/sprites.h"
#include "input/keyboard.h"
#include "shell/start_up.h"

void MenuScreenRun::run(void (*routine)(), std::int32_t speed, const std::string& keys,
                        double until, const std::vector<double>& times,
                        const std::function<void()>& before) {
    platform::VirtualSetup setup = setup_with_keys(keys, until);
    for (const double t : times)
        setup.screenshots.push_back({seconds(t), "unused.png"});
    machine = std::make_unique<TestMachine>(setup);
    // If the machine stops the program inside the routine, ended stays -1.
    started = ended = -1;
    machine->run([&] {
        setkeyhandler();
        enter_menu_screen();
        read_play_pictures();
        game.nopee = speed;
        // Runs after the speed is set, so it may change it, and before the clock is read, so its
        // time is not counted.
        if (before) before();
        started = platform::machine().now();
        routine();
        ended = platform::machine().now();
    });
}
