// The window's thread sleeps until something comes: on an X server it watches the connection
// and an event counter of its own, elsewhere SDL's wait. Either way every ring of the game's
// thread and every event pushed from another thread wakes it.

#include "platform/sdl/window_wait.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cannot_run.h"
#include "window_events.h"
#include "x_server.h"

namespace {

// Rounds of a ring (or a pushed key) answered one by one; a lost wake-up leaves the window's
// thread to its timeouts, a second each, and the patience runs out long before the rounds.
constexpr int rounds = 200;
constexpr int wait_ms = 1000;
constexpr auto patience = std::chrono::seconds(20);

struct Outcome {
    int answered = 0;
    std::vector<int> keys;  // the pushed keys' scan codes, as handed over
};

// The window's thread waits while another thread rings or pushes, a round at a time.
Outcome play_rounds(platform::WindowWait& wait, bool push_keys, bool pads) {
    std::mutex lock;
    std::condition_variable answered_bell;
    int answered = 0;
    std::atomic<int> rung{0};
    std::atomic<bool> stop{false};
    std::thread other([&] {
        for (int round = 1; round <= rounds && !stop.load(); ++round) {
            rung.store(round);
            if (push_keys) {
                SDL_Event key{};
                key.type = SDL_KEYDOWN;
                key.key.keysym.scancode = static_cast<SDL_Scancode>(round % 200 + 4);
                SDL_PushEvent(&key);
            } else {
                wait.ring();
            }
            std::unique_lock guard(lock);
            answered_bell.wait(guard, [&] { return answered >= round || stop.load(); });
        }
    });
    Outcome outcome;
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (outcome.answered < rounds && std::chrono::steady_clock::now() < give_up) {
        wait.wait(wait_ms, pads, [&](const SDL_Event& event) {
            if (event.type == SDL_KEYDOWN) outcome.keys.push_back(event.key.keysym.scancode);
        });
        const int seen = push_keys ? static_cast<int>(outcome.keys.size()) : rung.load();
        if (seen > outcome.answered) {
            outcome.answered = seen;
            {
                std::lock_guard guard(lock);
                answered = seen;
            }
            answered_bell.notify_all();
        }
    }
    {
        std::lock_guard guard(lock);
        stop.store(true);
    }
    answered_bell.notify_all();
    other.join();
    return outcome;
}

void expect_every_round_answered(platform::WindowWait& wait, const std::string& where) {
    for (const bool pads : {false, true}) {
        const std::string how = where + (pads ? ", a pad plugged in" : "");
        EXPECT_EQ(play_rounds(wait, false, pads).answered, rounds) << how << ": rings answered";
        const Outcome pushed = play_rounds(wait, true, pads);
        ASSERT_EQ(pushed.keys.size(), static_cast<std::size_t>(rounds)) << how << ": keys seen";
        for (int round = 1; round <= rounds; ++round)
            ASSERT_EQ(pushed.keys[round - 1], round % 200 + 4) << how << ": key " << round;
    }
}

class SdlWindow {
  public:
    explicit SdlWindow(const char* driver) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        window_ = SDL_CreateWindow("wait", 0, 0, 320, 240, 0);
    }
    ~SdlWindow() {
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        unsetenv("SDL_VIDEODRIVER");
    }
    SDL_Window* window() const { return window_; }

  private:
    SDL_Window* window_ = nullptr;
};

TEST(WindowWait, OnAnXServerEveryRingAndPushedEventWakesTheWindowsThread) {
    VirtualXServer server(640, 480);
    if (!server.running()) return cannot_run_here("no X server: " + server.failure());
    setenv("DISPLAY", server.display().c_str(), 1);
    SdlWindow sdl("x11");
    ASSERT_NE(sdl.window(), nullptr) << SDL_GetError();
    platform::WindowWait wait(sdl.window());
    EXPECT_TRUE(wait.own_wait()) << "the X server's connection is not watched";
    expect_every_round_answered(wait, "x11");
}

TEST(WindowWait, ElsewhereSdlsOwnWaitIsWokenAsWell) {
    SdlWindow sdl("dummy");
    ASSERT_NE(sdl.window(), nullptr) << SDL_GetError();
    platform::WindowWait wait(sdl.window());
    EXPECT_FALSE(wait.own_wait());
    expect_every_round_answered(wait, "dummy");
}

}  // namespace

namespace {

// On an X server, a wake-up only to look at the pads leaves the X server alone, and still
// hands over what the pads did.
TEST(WindowWait, APadsButtonIsHeardWhileTheXServerHasNothing) {
    VirtualXServer server(640, 480);
    if (!server.running()) return cannot_run_here("no X server: " + server.failure());
    setenv("DISPLAY", server.display().c_str(), 1);
    SdlWindow sdl("x11");
    ASSERT_NE(sdl.window(), nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const VirtualPad pad = plug_in_virtual_pad();
    ASSERT_NE(pad.joystick, nullptr) << SDL_GetError();
    platform::WindowWait wait(sdl.window());
    ASSERT_TRUE(wait.own_wait());
    // Whatever the window's start brought, until the X server has long been quiet; then the
    // button, which only a look at the pads can find.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool heard = false;
    for (int quiet = 0; quiet < 20 && std::chrono::steady_clock::now() < give_up;) {
        bool any = false;
        wait.wait(wait_ms, true, [&](const SDL_Event&) { any = true; });
        quiet = any ? 0 : quiet + 1;
    }
    SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_A, 1);
    while (!heard && std::chrono::steady_clock::now() < give_up) {
        wait.wait(wait_ms, true, [&](const SDL_Event& event) {
            heard = heard || (event.type == SDL_JOYBUTTONDOWN &&
                              event.jbutton.button == SDL_CONTROLLER_BUTTON_A);
        });
    }
    EXPECT_TRUE(heard) << "the pad's button never came";
    SDL_JoystickClose(pad.joystick);
    SDL_JoystickDetachVirtual(pad.index);
}

}  // namespace
