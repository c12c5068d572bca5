#include "platform/sdl/window_wait.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace platform {

namespace {

// What a ring pushes where SDL's own wait is used; the window's thread ignores it.
constexpr Uint32 wake_up_event = SDL_USEREVENT;

void* x_display(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return info.info.x11.display;
#else
    (void)window;
#endif
    return nullptr;
}

int x_connection(void* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (display) return ConnectionNumber(static_cast<Display*>(display));
#else
    (void)display;
#endif
    return -1;
}

// The events Xlib has read from the connection and not yet handed on (a field, not a call).
int x_events_queued(void* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
    return QLength(static_cast<Display*>(display));
#else
    (void)display;
    return 0;
#endif
}

}  // namespace

WindowWait::WindowWait(SDL_Window* window)
    : x_display_(x_display(window)),
      connection_fd_(x_connection(x_display_)),
      window_thread_(SDL_ThreadID()) {
    if (connection_fd_ < 0) return;
    ring_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (ring_fd_ >= 0) SDL_SetEventFilter(&WindowWait::keep_or_take, this);
}

WindowWait::~WindowWait() {
    if (ring_fd_ < 0) return;
    SDL_SetEventFilter(nullptr, nullptr);
    ::close(ring_fd_);
}

int WindowWait::keep_or_take(void* self, SDL_Event* event) {
    auto& wait = *static_cast<WindowWait*>(self);
    // The window's thread queues what it reads from the X server itself.
    if (SDL_ThreadID() == wait.window_thread_) return 1;
    {
        std::lock_guard guard(wait.pushed_lock_);
        wait.pushed_.push_back(*event);
    }
    wait.ring();
    return 0;
}

bool WindowWait::take_pushed(SDL_Event& event) {
    std::lock_guard guard(pushed_lock_);
    if (pushed_.empty()) return false;
    event = pushed_.front();
    pushed_.pop_front();
    return true;
}

void WindowWait::ring() {
    if (ring_fd_ < 0) {
        SDL_Event event{};
        event.type = wake_up_event;
        SDL_PushEvent(&event);
        {
            std::lock_guard guard(pushed_lock_);
            rung_.store(true);
        }
        bell_.notify_one();
        return;
    }
    // One write until the window's thread has woken: the rest would find it awake.
    if (rung_.exchange(true)) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(ring_fd_, &one, sizeof one);
}

void WindowWait::wait(int longest_ms, bool pads,
                      const std::function<void(const SDL_Event&)>& handle) {
    SDL_Event event;
    if (pads) {
        // Looked at when the last wake-up asked SDL, not from now: the frames' own wake-ups
        // count.
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - pads_asked_)
                               .count();
        longest_ms = static_cast<int>(
            std::clamp<std::int64_t>(pad_look_ms - since, 0, std::max(longest_ms, 0)));
    }
    if (ring_fd_ < 0) {
        if (pads) {
            // SDL's own wait would look at the pads every millisecond.
            std::unique_lock lock(pushed_lock_);
            bell_.wait_for(lock, std::chrono::milliseconds(longest_ms),
                           [&] { return rung_.load(); });
            rung_.store(false);
        } else if (SDL_WaitEventTimeout(&event, longest_ms)) {
            handle(event);
        }
        pads_asked_ = std::chrono::steady_clock::now();
        while (SDL_PollEvent(&event))
            handle(event);
        return;
    }
    // What SDL has read already (while the window was drawn, say) no longer shows on the
    // connection: it is taken before sleeping. With a pad plugged in the sleep is short, and
    // what it leaves waiting is taken after it.
    bool any = false;
    const auto hand_over = [&] {
        x_used_ = false;
        pads_asked_ = std::chrono::steady_clock::now();  // pumping SDL's events asks the pads
        while (take_pushed(event) || SDL_PollEvent(&event)) {
            handle(event);
            any = true;
        }
        // Handling an event may call the X server (fullscreen, say).
        x_used_ = any;
    };
    if (!pads || x_used_) hand_over();
    if (any) return;
    pollfd watched[] = {{connection_fd_, POLLIN, 0}, {ring_fd_, POLLIN, 0}};
    ::poll(watched, 2, longest_ms);
    const bool rung = watched[1].revents & POLLIN;
    if (rung) {
        // Read, then cleared: a ring from now on writes again, and what a ring in between
        // announced is seen below.
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(ring_fd_, &count, sizeof count);
        rung_.exchange(false);
    }
    // Only the time to look at the pads has come: the X server has nothing new.
    if (pads && !rung && !(watched[0].revents & POLLIN) && x_events_queued(x_display_) == 0) {
        look_at_pads(handle);
        return;
    }
    hand_over();
}

bool WindowWait::look_at_pads(const std::function<void(const SDL_Event&)>& handle) {
    // The pads' state, and plugging in and out, become events in SDL's queue (this thread's own
    // are kept there); they are taken without pumping the X server's.
    SDL_JoystickUpdate();
    pads_asked_ = std::chrono::steady_clock::now();
    SDL_Event event;
    bool any = false;
    while (take_pushed(event) ||
           SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        handle(event);
        any = true;
    }
    x_used_ = any;
    return any;
}

}  // namespace platform
