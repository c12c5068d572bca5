/*
 * Starts an Xvfb process for a test, and reads back what an SDL window shows on an X server. The
 * constructor forks the server, then blocks on a pipe until the display number arrives; display_
 * is set only on that path, so running() can go by it, and the failing paths leave a reason in
 * failure_. The destructor stops the process. read_window works without the class: it reaches the
 * Xlib connection through SDL and copies the window's pixels into a Shown.
 */
#include "x_server.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>

#include "child_process.h"

namespace {

int ignore_x_errors(::Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

VirtualXServer::VirtualXServer(int width, int height) {
    int ends[2];
    if (::pipe(ends) != 0) {
        failure_ = "no pipe";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string told = std::to_string(ends[1]);
    // Taken before the fork so that the child can compare: had the test died before prctl took
    // effect, no signal would come, but getppid would differ.
    const pid_t test = ::getpid();
    server_ = ::fork();
    if (server_ == 0) {
        // The server ends with the test however the test ends: a sanitizer's report, say, ends
        // it at once, without the destructor.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != test) ::_exit(127);
        // The server says the display number it took on `told`, once it accepts clients.
        ::close(ends[0]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execlp("Xvfb", "Xvfb", "-displayfd", told.c_str(), "-screen", "0", screen.c_str(),
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    if (server_ < 0) {
        ::close(ends[0]);
        failure_ = "cannot start a process";
        return;
    }
    std::string number;
    pollfd wait{ends[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions, so 0.4 ms left is polled as 1 ms rather than spinning at 0.
        if (::poll(&wait, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
        char c = 0;
        // The parent has closed its own write end, so a dead child gives end of file here instead
        // of a wait for the deadline.
        if (::read(ends[0], &c, 1) != 1) break;  // the server ended (or never started)
        if (c == '\n') break;
        number += c;
    }
    ::close(ends[0]);
    if (number.empty()) {
        failure_ = "Xvfb did not start (is it installed?)";
        ::kill(server_, SIGKILL);
        ended_within(server_, 5);
        // Keeps the destructor from signalling a process number that may belong to another process
        // by then.
        server_ = -1;
        return;
    }
    display_ = ":" + number;
}

VirtualXServer::~VirtualXServer() {
    // A kill with -1 would go to every process the user may signal.
    if (server_ <= 0) return;
    ::kill(server_, SIGTERM);
    if (!ended_within(server_, 5)) {
        ::kill(server_, SIGKILL);
        ended_within(server_, 5);
    }
}

std::optional<Shown> read_window(std::uint32_t window_id) {
    SDL_Window* window = SDL_GetWindowFromID(window_id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    ::Display* x = info.info.x11.display;
    // Has the server handle the drawing requests already sent before the pixels are read.
    XSync(x, False);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x, info.info.x11.window, &attributes)) return std::nullopt;
    // A window that is not viewable is an error, not a picture: Xlib's own handler would end
    // the process.
    const auto kept_handler = XSetErrorHandler(ignore_x_errors);
    XImage* image = XGetImage(x, info.info.x11.window, 0, 0, attributes.width, attributes.height,
                              AllPlanes, ZPixmap);
    // Any error must arrive while the ignoring handler is still set.
    XSync(x, False);
    XSetErrorHandler(kept_handler);
    if (!image) return std::nullopt;
    Shown shown{attributes.width, attributes.height, {}};
    shown.pixels.reserve(static_cast<std::size_t>(shown.width) * shown.height);
    // Row by row, as Shown::at expects: in a window 320 wide, (2, 1) is entry 322.
    for (int row = 0; row < shown.height; ++row)
        for (int column = 0; column < shown.width; ++column)
            shown.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) &
                                   0xFFFFFF);
    XDestroyImage(image);
    return shown;
}
