// What the window does when the player leaves it: ESC pressed for them during play, and the
// window's size and mode kept for the next run.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/real_game.h"
#include "cannot_run.h"
#include "display/screens.h"
#include "environment_setting.h"
#include "input/delay.h"
#include "input/keyboard.h"
#include "platform/runtime.h"
#include "window_events.h"
#include "x_server.h"

// Xlib's connection, without its header's macros (which clash with the test framework's names).
extern "C" {
// Xlib's own Display type is an alias for this struct, so these hand-written declarations link to
// the library's functions under C linkage.
struct _XDisplay;
_XDisplay* XOpenDisplay(const char* name);
int XCloseDisplay(_XDisplay* display);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every keyboard byte the game was handed, as a recording sees them.
class KeyLog : public platform::RunTap {
  public:
    // Hands the time back as it came, so the tap listens without changing the run's clock.
    std::int64_t before_point(platform::Machine&, platform::PointKind,
                              std::int64_t nanoseconds) override {
        return nanoseconds;
    }
    void key_delivered(platform::Machine&, std::uint8_t byte) override {
        std::lock_guard guard(lock_);
        bytes_.push_back(byte);
    }
    // Returns a copy made under the lock, so the caller holds nothing that a later key could
    // change.
    Bytes bytes() {
        std::lock_guard guard(lock_);
        return bytes_;
    }

  private:
    std::mutex lock_;
    Bytes bytes_;
};

// Something one thread waits for and another says has come.
class Signal {
  public:
    // The flag is set under the lock, so a waiter cannot check it, miss the change and then sleep
    // through the notice. It stays set: a wait that starts after give returns at once.
    void give() {
        {
            std::lock_guard guard(lock_);
            given_ = true;
        }
        given_cv_.notify_all();
    }
    // False when the patience ran out first. The flag is checked on every wake-up, so a spurious
    // one does not count as the signal.
    bool wait(std::chrono::seconds patience) {
        std::unique_lock lock(lock_);
        return given_cv_.wait_for(lock, patience, [this] { return given_; });
    }

  private:
    std::mutex lock_;
    std::condition_variable given_cv_;
    bool given_ = false;
};

// SDL copies the event into its queue and lets other threads push, so a local event sent from the
// player's thread is enough.
void push_window_event(SDL_WindowEventID what, std::uint32_t window) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.windowID = window;
    SDL_PushEvent(&event);
}

// The same rule end to end: a second thread plays the desktop and sends the window event, while
// the game's program watches the key and reports through its exit code, 42 for a press and a
// release seen, 43 for neither in time.
TEST(AutoPause, LeavingTheWindowDuringPlayPressesEscThroughTheKeyboard) {
    const EnvironmentSetting video("SDL_VIDEODRIVER", "dummy"), audio("SDL_AUDIODRIVER", "dummy");
    struct Case {
        SDL_WindowEventID event;
        std::chrono::milliseconds at_least;  // from the event to the press
    };
    const Case cases[] = {{SDL_WINDOWEVENT_MINIMIZED, std::chrono::milliseconds(0)},
                          {SDL_WINDOWEVENT_FOCUS_LOST, std::chrono::milliseconds(1000)}};
    for (const Case& c : cases) {
        Signal playing;
        // Written by the program and the player's thread, and compared only after the run has
        // ended and the thread is joined. Without a press, `pressed` keeps its zero value and the
        // checks below fail.
        std::chrono::steady_clock::time_point left, pressed, let_go;
        RealGameOptions options;
        options.auto_pause = true;
        KeyLog log;
        options.tap = &log;
        // The play screen's frames, each looking at ESC, for ten seconds at most.
        options.program = [&] {
            setkeyhandler();
            enter_play_screen();
            // Given only once the key handler and the play screen are in place, since an absence
            // that begins on another screen presses nothing.
            playing.give();
            bool down = false;
            // 500 frames in ten seconds are about 20 ms each, so an ESC held for 100 ms is seen
            // down in about five of them.
            for (int frame = 0; frame < 500; ++frame) {
                viive(200);
                // Only the change from up to down is timed, so later frames of the same press do
                // not move it.
                if (key_down(1) && !down) pressed = std::chrono::steady_clock::now();
                if (!key_down(1) && down) {
                    let_go = std::chrono::steady_clock::now();
                    platform::exit(42);
                }
                down = key_down(1);
            }
            platform::exit(43);
        };
        std::thread player;
        options.started = [&](std::uint32_t window) {
            player = std::thread([&, window] {
                // If play never starts, no event is sent and the thread still ends, so the join
                // below returns.
                if (!playing.wait(std::chrono::seconds(10))) return;
                // Taken before the push, so the measured delay can only be longer than the true
                // one and the lower limit never fails by chance.
                left = std::chrono::steady_clock::now();
                push_window_event(c.event, window);
            });
        };
        {
            const Watchdog watchdog(std::chrono::seconds(20));
            EXPECT_EQ(run_real_game(options), 42) << c.event << ": ESC was not pressed and let go";
        }
        player.join();
        // The whole list is compared, so a second press or a stray key fails as well.
        EXPECT_EQ(log.bytes(), (Bytes{0x01, 0x81})) << c.event;
        EXPECT_GE(pressed - left, c.at_least) << c.event;
        // Below the 100 ms that ESC is held, because both ends are seen only at a frame: a press
        // noticed a frame late already shortens it to about 80 ms.
        EXPECT_GE(let_go - pressed, std::chrono::milliseconds(60)) << c.event << ": too short";
    }
}

// The window's size out of fullscreen and its mode as the run ends, in the tests' own X server.
TEST(WindowKept, TheSizeAndTheModeAtTheEndAreWhereTheNextRunStarts) {
    VirtualXServer server(1280, 1024);
    if (!server.running()) return cannot_run_here("no X server: " + server.failure());
    const EnvironmentSetting display("DISPLAY", server.display().c_str()),
        video("SDL_VIDEODRIVER", "x11"), audio("SDL_AUDIODRIVER", "dummy");
    // The server starts afresh whenever its last client leaves, and turns clients away while it
    // does: one stays connected between the runs.
    const std::unique_ptr<_XDisplay, int (*)(_XDisplay*)> stay(
        XOpenDisplay(server.display().c_str()), XCloseDisplay);
    ASSERT_TRUE(stay) << "no connection to " << server.display();
    struct Case {
        const char* what;
        platform::DisplaySettings start;
        std::optional<std::pair<int, int>> resize;
        bool toggle;
        platform::DisplaySettings expected;
    };
    const Case cases[] = {
        {"resized", {960, 720, false, false}, std::pair{640, 480}, false, {640, 480, false, false}},
        {"resized, then fullscreen",
         {960, 720, false, false},
         std::pair{640, 480},
         true,
         {640, 480, true, false}},
        {"started fullscreen", {800, 600, true, true}, std::nullopt, false, {800, 600, true, true}},
        {"started fullscreen, then a window",
         {800, 600, true, false},
         std::nullopt,
         true,
         {800, 600, false, false}},
    };
    for (const Case& c : cases) {
        RealGameOptions options;
        options.display = c.start;
        std::optional<platform::DisplaySettings> left;
        options.last_window = &left;
        options.program = [] {
            setkeyhandler();
            while (!key_down(28)) {
            }
            platform::exit(0);
        };
        // On the window's thread, before it handles any event: the player's resize, then F11,
        // then ENTER, which ends the run once the others are done.
        options.started = [&c](std::uint32_t window) {
            if (c.resize)
                SDL_SetWindowSize(SDL_GetWindowFromID(window), c.resize->first, c.resize->second);
            if (c.toggle) {
                push_key(SDL_SCANCODE_F11, true, window);
                push_key(SDL_SCANCODE_F11, false, window);
            }
            push_key(SDL_SCANCODE_RETURN, true, window);
        };
        {
            const Watchdog watchdog(std::chrono::seconds(20));
            EXPECT_EQ(run_real_game(options), 0) << c.what;
        }
        ASSERT_TRUE(left) << c.what;
        EXPECT_EQ(left->width, c.expected.width) << c.what;
        EXPECT_EQ(left->height, c.expected.height) << c.what;
        EXPECT_EQ(left->fullscreen, c.expected.fullscreen) << c.what;
        EXPECT_EQ(left->integer, c.expected.integer) << c.what;
    }
}

}  // namespace
