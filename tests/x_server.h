#pragma once
// An X server of a test's own: Xvfb on a display number that no one else holds, with one screen
// of the size asked for, ended with the object, or with the thread that made it should that end
// first (a test process killed, or ended by a sanitizer).

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class VirtualXServer {
  public:
    VirtualXServer(int width, int height);
    ~VirtualXServer();
    VirtualXServer(const VirtualXServer&) = delete;
    VirtualXServer& operator=(const VirtualXServer&) = delete;

    // Whether it runs; if not, why.
    bool running() const { return !display_.empty(); }
    const std::string& failure() const { return failure_; }
    // Its name for DISPLAY (":N").
    const std::string& display() const { return display_; }
    // The server's process, -1 when it does not run.
    pid_t process() const { return server_; }

  private:
    pid_t server_ = -1;
    std::string display_;
    std::string failure_;
};

// What a window shows, 0xRRGGBB, as the X server holds it.
struct Shown {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
    }
};

// The pixels of an SDL window on an X server; nothing when it has none there (not yet mapped,
// say).
std::optional<Shown> read_window(std::uint32_t window_id);
