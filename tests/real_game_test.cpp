// The game in a window on SDL's dummy drivers: it runs, hears its keys and its pad, sounds, and
// ends.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/real_game.h"
#include "display/screens.h"
#include "display/sprites.h"
#include "environment_setting.h"
#include "game_watch.h"
#include "input/delay.h"
#include "input/keyboard.h"
#include "menu/main_menu.h"
#include "platform/runtime.h"
#include "state/game_state.h"
#include "test_machine.h"
#include "window_events.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The game in a window on SDL's dummy drivers; keys go through SDL's own event queue.
class RealGame : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_F(RealGame, TheSpineRunsAndEndsOnAQuitEvent) {
    ScratchDirectory dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());  // where the game keeps its files
    // At the speed 10 the intro lasts a fifth of a second.
    write_file(dir.path() / "speed.spa", Bytes(10, '-'));
    RealGameOptions options;
    options.data_directory = data_directory;
    GameWatch watch;
    options.tap = &watch;
    std::thread player;
    std::chrono::steady_clock::time_point quit;
    options.started = [&](std::uint32_t window) {
        player = std::thread([&, window] {
            // ENTER through the speed screen and the logo, SPACE for GAME once the intro ends.
            push_key(SDL_SCANCODE_RETURN, true, window);
            push_key(SDL_SCANCODE_SPACE, true, window);
            EXPECT_TRUE(watch.wait_until([] { return game.alienwave >= 48; }))
                << "the outer loop never started a game";
            quit = std::chrono::steady_clock::now();
            push_quit();
        });
    };
    Watchdog watchdog(std::chrono::seconds(60));
    EXPECT_EQ(run_real_game(options), 0);
    const auto ended = std::chrono::steady_clock::now();
    player.join();
    std::filesystem::current_path(before);
    EXPECT_FALSE(watchdog.fired());
    EXPECT_LT(ended - quit, std::chrono::seconds(10))
        << "the quit event did not end the program at once";
}

TEST_F(RealGame, KeysReachTheGamesTableThroughTheKeyboardInterrupt) {
    RealGameOptions options;
    // A program that waits for the grey LEFT arrow, then for the keypad's ENTER to go up.
    std::atomic<bool> saw_enter{false};
    options.program = [&saw_enter] {
        setkeyhandler();
        while (!key_down(75)) {
        }
        while (!key_down(28)) {
        }
        saw_enter = true;
        while (key_down(28)) {
        }
        platform::exit(game.keybuffer[75] ? 42 : 43);
    };
    std::thread player;
    options.started = [&](std::uint32_t window) {
        player = std::thread([&, window] {
            push_key(SDL_SCANCODE_LEFT, true, window);
            push_key(SDL_SCANCODE_KP_ENTER, true, window);
            // Let go only once the game holds it down: the release comes in a batch of its own.
            if (poll_until([&] { return saw_enter.load(); }))
                push_key(SDL_SCANCODE_KP_ENTER, false, window);
        });
    };
    {
        const Watchdog watchdog(std::chrono::seconds(30));
        EXPECT_EQ(run_real_game(options), 42);
    }
    player.join();
}

// A program that waits for each key in turn, counting those it saw in `seen` (when given): 42
// once it saw the last.
std::function<void()> wait_for(std::vector<int> scan_codes, std::atomic<int>* seen = nullptr) {
    return [scan_codes = std::move(scan_codes), seen] {
        setkeyhandler();
        for (const int scan_code : scan_codes) {
            while (!key_down(scan_code)) {
            }
            if (seen) ++*seen;
        }
        platform::exit(42);
    };
}

TEST_F(RealGame, ATapWithinOneEventBatchIsStillSeen) {
    RealGameOptions options;
    options.program = wait_for({57});
    options.started = [](std::uint32_t window) {
        push_key(SDL_SCANCODE_SPACE, true, window);
        push_key(SDL_SCANCODE_SPACE, false, window);
    };
    const Watchdog watchdog(std::chrono::seconds(30));
    EXPECT_EQ(run_real_game(options), 42) << "the press was lost behind its release";
}

// Whether the game opened the pad in time. Until it does, it hears none of the pad's changes:
// a button pressed before it stays unheard.
bool opened_by_the_game(SDL_Joystick* joystick) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    return poll_until([id] { return SDL_GameControllerFromInstanceID(id) != nullptr; });
}

// Whether the game's controller shows the pad's button down in time: SDL has then queued the
// button's event for the game's thread, ahead of any event pushed from now on.
bool pressed_for_the_game(SDL_Joystick* joystick, SDL_GameControllerButton button) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    return poll_until([id, button] {
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
        return pad && SDL_GameControllerGetButton(pad, button) == 1;
    });
}

TEST_F(RealGame, AGamepadPluggedInWhileTheGameRunsPressesItsKeys) {
    RealGameOptions options;
    // ENTER from the pad's B, then the grey LEFT from its stick.
    std::atomic<int> seen{0};
    options.program = wait_for({28, 75}, &seen);
    std::thread player;
    options.started = [&](std::uint32_t) {
        SDL_Joystick* joystick = plug_in_virtual_pad().joystick;
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        player = std::thread([&seen, joystick] {
            EXPECT_TRUE(opened_by_the_game(joystick)) << "the game never opened the pad";
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
            // B is let go once the game saw ENTER; the stick stays over until the run ends.
            if (!poll_until([&seen] { return seen >= 1; })) return;
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 0);
            SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
        });
    };
    {
        const Watchdog watchdog(std::chrono::seconds(30));
        EXPECT_EQ(run_real_game(options), 42) << "the pad's keys did not reach the game";
    }
    if (player.joinable()) player.join();
}

TEST_F(RealGame, AReplaysViewerTakesThePadsPressesAndTheGameNone) {
    RealGameOptions options;
    // A replay: the pad's B is the viewer's, four times as fast.
    std::atomic<bool> press_handled{false};
    options.viewer = [&press_handled](platform::ViewerCommand command) {
        if (command == platform::ViewerCommand::four_times) press_handled = true;
        return true;
    };
    options.program = [&press_handled] {
        setkeyhandler();
        // Two frames more once the window's thread has dealt with the press: had it sent it
        // on, the keyboard interrupt would have put it in the table by then.
        for (int after = 0; after < 2; after += press_handled ? 1 : 0) {
            if (key_down(28)) platform::exit(43);
            viive(400);
        }
        platform::exit(key_down(28) ? 43 : 42);
    };
    std::thread player;
    options.started = [&](std::uint32_t) {
        SDL_Joystick* joystick = plug_in_virtual_pad().joystick;
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        player = std::thread([joystick] {
            EXPECT_TRUE(opened_by_the_game(joystick)) << "the game never opened the pad";
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
            EXPECT_TRUE(pressed_for_the_game(joystick, SDL_CONTROLLER_BUTTON_B));
        });
    };
    {
        const Watchdog watchdog(std::chrono::seconds(30));
        EXPECT_EQ(run_real_game(options), 42) << "the pad's ENTER reached a replayed game";
    }
    if (player.joinable()) player.join();
}

TEST_F(RealGame, TheSoundDeviceRestsInALongSilenceAndWakesForTheNextTone) {
    RealGameOptions options;
    options.program = [] {
        platform::sound(440);
        viive(1000);
        platform::sound(0);
        viive(27000);  // the device rests after two seconds of silence
        platform::sound(880);
        viive(1000);
        platform::sound(0);
        viive(2000);
        platform::exit(42);
    };
    std::vector<std::int64_t> latencies;
    options.sound_latencies = &latencies;
    {
        const Watchdog watchdog(std::chrono::seconds(30));
        EXPECT_EQ(run_real_game(options), 42);
    }
    EXPECT_EQ(latencies.size(), 4u) << "a tone never reached the sound device";
}

TEST(RealDisplay, WithoutADisplayTheGameSaysSoAndEnds) {
    const EnvironmentSetting no_display("DISPLAY", nullptr),
        no_wayland_display("WAYLAND_DISPLAY", nullptr), no_driver("SDL_VIDEODRIVER", nullptr);
    RealGameOptions options;
    options.program = [] { platform::exit(7); };
    testing::internal::CaptureStderr();
    const int status = run_real_game(options);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("korvanex: no display: "), std::string::npos) << said;
}

// The menu at the speed 10, and a player who chooses EXIT (five rows down and SPACE, each key
// let go before the next) and then does what `then` does.
class RealGameExit : public RealGame {
  protected:
    // Each key is let go once the game saw it go down, and the next pressed once the game saw
    // it go up. Should the game still run half a minute after `then`, the window is closed: a
    // fault fails the test instead of hanging it.
    RealGameOptions menu_until_exit(const std::function<void(std::uint32_t)>& then) {
        RealGameOptions options;
        options.data_directory = data_directory;
        options.program = [] {
            setkeyhandler();
            enter_menu_screen();
            sprite_read("alien.dat", 2);
            game.nopee = 10;
            mainmenu();
        };
        options.tap = &watch;
        options.started = [this, then](std::uint32_t window) {
            player = std::thread([this, window, then] {
                const auto down_and_up = [&](SDL_Scancode key, std::size_t entry) {
                    push_key(key, true, window);
                    const bool seen = watch.wait_until([entry] { return game.keybuffer[entry]; });
                    push_key(key, false, window);
                    return seen && watch.wait_until([entry] { return !game.keybuffer[entry]; });
                };
                bool at_exit = true;
                for (int row = 0; row < 5 && at_exit; ++row)
                    at_exit = down_and_up(SDL_SCANCODE_DOWN, 80);
                // SPACE on EXIT gives the keyboard back to the system, which shows the line.
                push_key(SDL_SCANCODE_SPACE, true, window);
                at_exit = at_exit && watch.wait_until([] { return game.installed == 0; });
                push_key(SDL_SCANCODE_SPACE, false, window);
                EXPECT_TRUE(at_exit) << "the game never showed EXIT's line";
                if (at_exit) then(window);
                if (!watch.wait_for_end(std::chrono::seconds(30))) push_quit();
            });
        };
        return options;
    }

    // Runs the game to its end: its status, and how long it took after `then`.
    std::pair<int, std::chrono::steady_clock::duration> run(const RealGameOptions& options) {
        const int status = run_real_game(options);
        const auto ended = std::chrono::steady_clock::now();
        player.join();
        return {status, ended - then_done};
    }

    GameWatch watch;
    std::thread player;
    std::chrono::steady_clock::time_point then_done;
};

TEST_F(RealGameExit, ExitShowsItsLineUntilAKeyAndEndsWithStatusOne) {
    const RealGameOptions options = menu_until_exit([this](std::uint32_t window) {
        // A program that did not wait for the key would have ended by then.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_FALSE(watch.has_ended()) << "the program did not wait for the key";
        then_done = std::chrono::steady_clock::now();
        push_key(SDL_SCANCODE_Q, true, window);
    });
    testing::internal::CaptureStdout();
    const auto [status, took] = run(options);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, std::string(closing_banner) + "\n");
    EXPECT_EQ(game.installed, 0);
    EXPECT_LT(took, std::chrono::seconds(10)) << "the key did not end the program";
}

TEST_F(RealGameExit, ClosingTheWindowAtExitsLineEndsTheProgram) {
    const RealGameOptions options = menu_until_exit([this](std::uint32_t) {
        then_done = std::chrono::steady_clock::now();
        push_quit();
    });
    testing::internal::CaptureStdout();
    const auto [status, took] = run(options);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << "closing the window ends the game as it always does";
    EXPECT_EQ(game.installed, 0) << "the closing line was not reached";
    EXPECT_LT(took, std::chrono::seconds(10)) << "the quit event did not end the program";
}

}  // namespace
