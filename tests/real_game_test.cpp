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
    std::thread player;
    options.started = [&](std::uint32_t window) {
        player = std::thread([window] {
            // ENTER through the speed screen and the logo, SPACE for GAME once the intro ends.
            push_key(SDL_SCANCODE_RETURN, true, window);
            push_key(SDL_SCANCODE_SPACE, true, window);
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            push_quit();
        });
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_real_game(options), 0);
    player.join();
    std::filesystem::current_path(before);
    EXPECT_GE(game.alienwave, 48) << "the outer loop never started a game";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
        << "the quit event did not end the program at once";
}

TEST_F(RealGame, KeysReachTheGamesTableThroughTheKeyboardInterrupt) {
    RealGameOptions options;
    // A program that waits for the grey LEFT arrow, then for the keypad's ENTER to go up.
    options.program = [] {
        setkeyhandler();
        while (!key_down(75)) {
        }
        while (!key_down(28)) {
        }
        while (key_down(28)) {
        }
        platform::exit(game.keybuffer[75] ? 42 : 43);
    };
    std::thread player;
    options.started = [&](std::uint32_t window) {
        player = std::thread([window] {
            push_key(SDL_SCANCODE_LEFT, true, window);
            push_key(SDL_SCANCODE_KP_ENTER, true, window);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            push_key(SDL_SCANCODE_KP_ENTER, false, window);
        });
    };
    {
        const Watchdog watchdog(std::chrono::seconds(10));
        EXPECT_EQ(run_real_game(options), 42);
    }
    player.join();
}

// A program that waits for each key in turn: 42 once it saw the last.
std::function<void()> wait_for(std::vector<int> scan_codes) {
    return [scan_codes = std::move(scan_codes)] {
        setkeyhandler();
        for (const int scan_code : scan_codes) {
            while (!key_down(scan_code)) {
            }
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
    const Watchdog watchdog(std::chrono::seconds(10));
    EXPECT_EQ(run_real_game(options), 42) << "the press was lost behind its release";
}

// A pad of SDL's own, plugged in, with every button and axis; nullptr when SDL has none.
SDL_Joystick* plug_in_virtual_pad() {
    // The dummy driver's window never has the focus, without which pads are not heard.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&pad);
    return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

TEST_F(RealGame, AGamepadPluggedInWhileTheGameRunsPressesItsKeys) {
    RealGameOptions options;
    // ENTER from the pad's B, then the grey LEFT from its stick.
    options.program = wait_for({28, 75});
    std::thread player;
    options.started = [&](std::uint32_t) {
        SDL_Joystick* joystick = plug_in_virtual_pad();
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        player = std::thread([joystick] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // plugged in
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 0);
            SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
        });
    };
    {
        const Watchdog watchdog(std::chrono::seconds(10));
        EXPECT_EQ(run_real_game(options), 42) << "the pad's keys did not reach the game";
    }
    if (player.joinable()) player.join();
}

TEST_F(RealGame, AReplaysViewerKeepsThePadsPressesFromTheGame) {
    RealGameOptions options;
    options.viewer_key = [](SDL_Scancode) { return true; };  // a replay: the viewer's keys
    options.program = [] {
        setkeyhandler();
        for (int frame = 0; frame < 20; ++frame) {  // 0.8 s, the pad pressed from 0.2 s on
            if (key_down(28)) platform::exit(43);
            viive(400);
        }
        platform::exit(42);
    };
    std::thread player;
    options.started = [&](std::uint32_t) {
        SDL_Joystick* joystick = plug_in_virtual_pad();
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        player = std::thread([joystick] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
        });
    };
    {
        const Watchdog watchdog(std::chrono::seconds(10));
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
        const Watchdog watchdog(std::chrono::seconds(15));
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
    // Each key is held 60 ms, so that the game sees it go down. Should the game still run ten
    // seconds after `then`, the window is closed: a fault fails the test instead of hanging it.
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
        options.started = [this, then](std::uint32_t window) {
            player = std::thread([this, window, then] {
                for (int row = 0; row <= 5; ++row) {
                    const SDL_Scancode key = row < 5 ? SDL_SCANCODE_DOWN : SDL_SCANCODE_SPACE;
                    push_key(key, true, window);
                    std::this_thread::sleep_for(std::chrono::milliseconds(60));
                    push_key(key, false, window);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                then(window);
                for (int i = 0; i < 1000 && !ended.load(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!ended.load()) push_quit();
            });
        };
        return options;
    }

    // Runs the game to its end: its status, and how long it took.
    std::pair<int, std::chrono::steady_clock::duration> run(const RealGameOptions& options) {
        const auto start = std::chrono::steady_clock::now();
        const int status = run_real_game(options);
        const auto took = std::chrono::steady_clock::now() - start;
        ended.store(true);
        player.join();
        return {status, took};
    }

    std::thread player;
    std::atomic<bool> ended{false};
};

TEST_F(RealGameExit, ExitShowsItsLineUntilAKeyAndEndsWithStatusOne) {
    const RealGameOptions options = menu_until_exit([](std::uint32_t window) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        push_key(SDL_SCANCODE_Q, true, window);
    });
    testing::internal::CaptureStdout();
    const auto [status, took] = run(options);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, std::string(closing_banner) + "\n");
    EXPECT_EQ(game.installed, 0);
    EXPECT_GE(took, std::chrono::milliseconds(800)) << "the program did not wait for the key";
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST_F(RealGameExit, ClosingTheWindowAtExitsLineEndsTheProgram) {
    const RealGameOptions options = menu_until_exit([](std::uint32_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        push_quit();
    });
    testing::internal::CaptureStdout();
    const auto [status, took] = run(options);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << "closing the window ends the game as it always does";
    EXPECT_EQ(game.installed, 0) << "the closing line was not reached";
    EXPECT_LT(took, std::chrono::seconds(10));
}

}  // namespace
