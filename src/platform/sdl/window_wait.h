#pragma once
// How the window's thread sleeps: until the X server has something for it, another thread
// rings (the game's announcements, an event pushed from elsewhere), or a timeout. A ring costs
// the ringing thread one write to an event counter, not a message through the X server as
// SDL's own wake-up does. Where the window is not an X11 one, SDL's own wait and wake-up
// events stand in.

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class WindowWait {
  public:
    // Made and used on the window's thread, after the window is opened and before any other
    // thread pushes events.
    explicit WindowWait(SDL_Window* window);
    ~WindowWait();
    WindowWait(const WindowWait&) = delete;
    WindowWait& operator=(const WindowWait&) = delete;

    // Wakes the window's thread soon; from any thread.
    void ring();
    // While a pad is plugged in, SDL hears its buttons only when asked: it is asked at least
    // this often (every wake-up asks). Play reads the keys once a frame, about every 40 ms.
    static constexpr int pad_look_ms = 20;

    // Hands each event that is waiting to `handle`; if there was none, sleeps until something
    // comes or `longest_ms` have passed (less with `pads` plugged in), then hands over what
    // came. A wake-up only to look at the pads asks SDL about them and leaves the X server
    // alone: reading its connection for nothing costs several system calls.
    void wait(int longest_ms, bool pads, const std::function<void(const SDL_Event&)>& handle);
    // The window's thread has drawn (or called the X server otherwise): replies read meanwhile
    // may have brought events along that the connection no longer shows.
    void window_used() { x_used_ = true; }
    // Whether the X server's connection and the event counter are watched (otherwise SDL's
    // own wait is used).
    bool own_wait() const { return ring_fd_ >= 0; }

  private:
    static int keep_or_take(void* self, SDL_Event* event);
    bool take_pushed(SDL_Event& event);

    // The pads' news, without the X server's: true when some came.
    bool look_at_pads(const std::function<void(const SDL_Event&)>& handle);

    void* x_display_ = nullptr;
    int connection_fd_ = -1;
    bool x_used_ = true;
    std::chrono::steady_clock::time_point pads_asked_{};
    int ring_fd_ = -1;
    SDL_threadID window_thread_;
    std::atomic<bool> rung_{false};
    // Events pushed from other threads: SDL tells of them before it queues them, so the
    // window's thread could look before they are there; they wait here instead.
    std::mutex pushed_lock_;
    std::deque<SDL_Event> pushed_;
    std::condition_variable bell_;  // rung when SDL's own wait is used, for a wait with pads
};

}  // namespace platform
