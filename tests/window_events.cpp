/*
 * Puts key and quit events into SDL's queue, attaches a virtual joystick and polls for conditions.
 * Player and Watchdog each own a thread that posts through these same functions, Player at set
 * times and Watchdog when its patience runs out. Both destructors join, so neither thread outlives
 * its object.
 */
#include "window_events.h"

void push_key(SDL_Scancode key, bool down, std::uint32_t window) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    SDL_PushEvent(&event);
}

void push_quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

VirtualPad plug_in_virtual_pad() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    VirtualPad plugged;
    plugged.index = SDL_JoystickAttachVirtualEx(&pad);
    if (plugged.index >= 0) plugged.joystick = SDL_JoystickOpen(plugged.index);
    return plugged;
}

bool poll_until(const std::function<bool()>& condition, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        // The condition is tested before the deadline, so it gets at least one look even with zero
        // patience.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// thread_ is declared last, so the mutex, condition variable and flags exist before the thread
// uses them.
Watchdog::Watchdog(std::chrono::seconds patience)
    : thread_([this, patience] {
          std::unique_lock lock(lock_);
          if (!woken_.wait_for(lock, patience, [this] { return done_; })) {
              fired_ = true;
              push_quit();
          }
      }) {}

Watchdog::~Watchdog() {
    {
        // Setting done_ under the lock keeps the notification from falling between the thread's
        // test of done_ and its sleep.
        std::lock_guard guard(lock_);
        done_ = true;
    }
    woken_.notify_all();
    thread_.join();
}

bool Watchdog::fired() {
    std::lock_guard guard(lock_);
    return fired_;
}

void Player::play(std::uint32_t window, std::vector<TimedKey> keys, double quit) {
    thread_ = std::thread([window, keys = std::move(keys), quit] {
        const auto start = std::chrono::steady_clock::now();
        const auto at = [&](double seconds) {
            // Times count from one start, so delays don't add up: 0.5 becomes 500000 microseconds
            // after it. A time already past returns at once.
            std::this_thread::sleep_until(
                start + std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6)));
        };
        for (const TimedKey& key : keys) {
            at(key.seconds);
            push_key(key.key, key.down, window);
        }
        if (quit > 0) {
            at(quit);
            push_quit();
        }
    });
}

Player::~Player() {
    // A Player that never played has no thread to join.
    if (thread_.joinable()) thread_.join();
}
