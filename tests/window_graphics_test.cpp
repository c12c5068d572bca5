// The window's two ways of drawing, in an X server of the test's own: the graphics card's
// (through OpenGL; here Mesa's software rasteriser stands in for a card) and the processor's
// show the same picture, and the processor's leaves no OpenGL behind.

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cannot_run.h"
#include "child_process.h"
#include "crisp_window.h"
#include "environment_setting.h"
#include "platform/host/crisp_scaler.h"
#include "platform/host/picture_layout.h"
#include "platform/sdl/colour_picture.h"
#include "platform/sdl/display.h"
#include "platform/virtual/virtual_machine.h"
#include "shell/outer_loop.h"
#include "test_machine.h"
#include "x_server.h"

namespace {

using platform::Picture;

// The virtual machine, keeping the screen as it stood at each delay before `until` and from
// `from` on: the frames that a window would have shown then.
class FilmingMachine : public platform::VirtualMachine {
  public:
    FilmingMachine(platform::VirtualSetup virtual_setup, std::int64_t until, std::int64_t from)
        : VirtualMachine(std::move(virtual_setup)), until_(until), from_(from) {}
    void delay(std::int64_t nanoseconds) override {
        if ((now() < until_ || now() >= from_) && screen.version() != seen_) {
            seen_ = screen.version();
            frames.push_back(screen.picture());
        }
        VirtualMachine::delay(nanoseconds);
    }
    std::vector<Picture> frames;

  private:
    std::int64_t until_, from_;
    std::uint64_t seen_ = ~std::uint64_t{0};
};

// The frames of a short run: the speed screen (16 colours) of its first fifth of a second, then,
// past the logo, the intro and the menu, a second of the first wave (256 colours), firing.
const std::vector<Picture>& short_run() {
    static const std::vector<Picture> frames = [] {
        ScratchDirectory dir;
        platform::VirtualSetup setup =
            setup_with_keys("0 down ENTER\n1 up ENTER\n1 down SPACE\n", 11);
        setup.machine.current_directory = dir.path();
        FilmingMachine machine(setup, seconds(0.2), seconds(9.9));
        machine.run(game_main);
        std::vector<Picture> kept = std::move(machine.frames);
        // Text mode too, for a picture of another size: the lines EXIT leaves.
        platform::Screen text;
        text.set_mode(platform::ScreenMode::text);
        {
            platform::Screen::Access access = text.access();
            for (const char c : std::string("Thank you for playing KORVANEX!"))
                access.console_put(static_cast<std::uint8_t>(c));
        }
        kept.push_back(text.picture());
        return kept;
    }();
    return frames;
}

// The processor's crisp scaling of a picture into a window of that size, between black bars.
Shown expected(const Picture& picture, int width, int height, bool integer) {
    return Shown{width, height, crisp_window(picture, width, height, integer)};
}

// How far two pictures are apart: the pixels that differ at all, and the largest difference
// of one colour component, with where it is.
struct Difference {
    std::size_t pixels = 0;
    int largest = 0;
    int x = -1, y = -1;
};

Difference compare(const Shown& seen, const Shown& wanted) {
    Difference d;
    if (seen.width != wanted.width || seen.height != wanted.height) {
        d.pixels = ~std::size_t{0};
        d.largest = 256;
        return d;
    }
    for (int y = 0; y < seen.height; ++y)
        for (int x = 0; x < seen.width; ++x) {
            const std::uint32_t a = seen.at(x, y), b = wanted.at(x, y);
            if (a == b) continue;
            ++d.pixels;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int component = std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                               static_cast<int>((b >> shift) & 0xFF));
                if (component > d.largest) {
                    d.largest = component;
                    d.x = x;
                    d.y = y;
                }
            }
        }
    return d;
}

std::string said(const Difference& d) {
    return std::to_string(d.pixels) + " pixels differ, at most by " + std::to_string(d.largest) +
           " (at " + std::to_string(d.x) + ", " + std::to_string(d.y) + ")";
}

// The names of this process's threads that Mesa's software rasteriser starts.
int rasteriser_threads() {
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("llvmpipe", 0) == 0) ++count;
    }
    return count;
}

// Each check runs in a process of its own, with SDL started there: the rasteriser's threads a
// card's window leaves stay out of the other tests, and the process ends without the leak
// checker's look at what D-Bus and Mesa keep to the end. What it found wrong ("" when nothing)
// comes back through a pipe.
// `prepare`, when given, runs there first; nothing comes back when it could not.
std::optional<std::string> in_own_process(const std::function<std::string()>& check,
                                          const std::function<bool()>& prepare = {}) {
    short_run();  // made here, so that the child has it ready
    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    const pid_t child = start_child([&] {
        ::close(ends[0]);
        if (prepare && !prepare()) return child_cannot;
        std::string found;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            found = std::string("SDL did not start: ") + SDL_GetError();
        } else {
            try {
                found = check();
            } catch (const std::exception& error) {
                found = std::string("threw: ") + error.what();
            }
            SDL_Quit();
        }
        const bool told =
            ::write(ends[1], found.data(), found.size()) == static_cast<ssize_t>(found.size());
        ::close(ends[1]);
        return told ? 0 : 1;
    });
    ::close(ends[1]);
    // A check that hangs is killed; what it says fits in the pipe, so it never waits on it.
    const int status = wait_for_child(child, 120);
    std::string found;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        found.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    if (status == child_cannot) return std::nullopt;
    if (status != 0) found += " (the check's process ended with " + std::to_string(status) + ")";
    return found;
}

// In a child, before SDL starts: a render device at /dev/dri, seen by this process alone, which
// only Mesa's software rasteriser can drive (an empty file, where the X server knows no card).
// The rest of /dev is made again of the devices a window needs. False when the system does not
// allow it.
bool pretend_render_device() {
    if (!mount_small_file_system("/dev", 1 << 20)) return false;
    struct Node {
        const char* path;
        unsigned major, minor;
    };
    for (const Node node : {Node{"/dev/null", 1, 3}, Node{"/dev/zero", 1, 5},
                            Node{"/dev/random", 1, 8}, Node{"/dev/urandom", 1, 9}})
        if (::mknod(node.path, S_IFCHR | 0666, makedev(node.major, node.minor)) != 0) return false;
    std::error_code error;
    std::filesystem::create_directory("/dev/dri", error);
    std::ofstream("/dev/dri/card0").put('\0');
    return !error && std::filesystem::exists("/dev/dri/card0");
}

class WindowGraphics : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!server_.running())
            return cannot_run_here("no X server for the window: " + server_.failure());
        display_ = std::make_unique<EnvironmentSetting>("DISPLAY", server_.display().c_str());
        driver_ = std::make_unique<EnvironmentSetting>("SDL_VIDEODRIVER", "x11");
    }

    // A window drawn as `choice` says, at (x, 0) of the X server's screen.
    static std::unique_ptr<platform::Display> window(const char* choice, int x,
                                                     const platform::DisplaySettings& settings) {
        const EnvironmentSetting graphics("KORVANEX_GRAPHICS", choice);
        auto display = std::make_unique<platform::Display>(settings);
        SDL_SetWindowPosition(SDL_GetWindowFromID(display->window_id()), x, 0);
        SDL_PumpEvents();
        return display;
    }

    // Room for two windows side by side.
    VirtualXServer server_{2048, 800};
    std::unique_ptr<EnvironmentSetting> display_, driver_;
};

// Every frame of a short run, in three shapes of window: the card's picture, read back from
// the X server, is the processor's. Where the smooth step down blends two enlarged pixels the
// two may differ by a step of a colour component for each direction blended: the card rounds
// one blend of both directions at once, the processor truncates each direction's blend. With
// whole multiples only (no blend) they are the same to the bit.
TEST_F(WindowGraphics, TheCardShowsTheProcessorsPictureFrameByFrame) {
    ASSERT_GT(short_run().size(), 20u) << "the short run showed too few frames";
    const std::optional<std::string> found = in_own_process([] {
        struct Shape {
            int width, height;
            bool integer;
            int tolerance;
        };
        const Shape shapes[] = {
            {960, 720, false, 1},   // three times across, 3.6 times down: rows blend
            {1000, 700, false, 2},  // 2.92 across, 3.5 down: rows and columns blend
            {1000, 700, true, 0},   // three times across and down, between bars
        };
        const std::vector<Picture>& frames = short_run();
        for (const Shape shape : shapes) {
            const std::string where = std::to_string(shape.width) + "x" +
                                      std::to_string(shape.height) +
                                      (shape.integer ? " integer" : "");
            platform::DisplaySettings settings;
            settings.width = shape.width;
            settings.height = shape.height;
            settings.integer = shape.integer;
            const auto card = window("card", 0, settings);
            const auto processor = window("processor", 1024, settings);
            if (!card->accelerated()) return where + ": OpenGL did not draw: " + SDL_GetError();
            if (processor->accelerated()) return where + ": a renderer drew";
            for (std::size_t f = 0; f < frames.size(); ++f) {
                const std::string frame = where + ", frame " + std::to_string(f);
                card->show(frames[f]);
                processor->show(frames[f]);
                const std::optional<Shown> by_card = read_window(card->window_id());
                const std::optional<Shown> by_processor = read_window(processor->window_id());
                if (!by_card || !by_processor) return frame + ": not read back";
                const Difference processor_off = compare(
                    *by_processor, expected(frames[f], shape.width, shape.height, shape.integer));
                if (processor_off.pixels != 0)
                    return frame + ", the processor's window: " + said(processor_off);
                const Difference card_off = compare(*by_card, *by_processor);
                if (card_off.largest > shape.tolerance)
                    return frame + ", the card's window: " + said(card_off);
            }
        }
        return std::string();
    });
    EXPECT_EQ(found, "");
}

// The processor's window is made without OpenGL: no context, and none of the rasteriser's
// threads, which would stay after it closed. Then, in the same process, a card's window: the
// check of threads sees the ones it makes.
TEST_F(WindowGraphics, TheProcessorsWindowLeavesNoOpenGlBehind) {
    const std::optional<std::string> found = in_own_process([] {
        std::string wrong;
        {
            const auto processor = window("processor", 0, {});
            for (const Picture& frame : short_run())
                processor->show(frame);
            const Uint32 flags = SDL_GetWindowFlags(SDL_GetWindowFromID(processor->window_id()));
            if (processor->accelerated()) wrong += "drawn by a renderer; ";
            if (flags & SDL_WINDOW_OPENGL) wrong += "an OpenGL window; ";
            if (SDL_GL_GetCurrentContext()) wrong += "an OpenGL context; ";
            if (const int threads = rasteriser_threads())
                wrong += std::to_string(threads) + " rasteriser threads; ";
        }
        const auto card = window("card", 0, {});
        card->show(short_run().front());
        if (!card->accelerated() || rasteriser_threads() == 0)
            wrong += "the card's window made no rasteriser threads to see";
        return wrong;
    });
    EXPECT_EQ(found, "");
}

// A card whose OpenGL cannot be loaded (its libraries not installed): the processor draws.
TEST_F(WindowGraphics, WithoutOpenGlsLibrariesTheProcessorDraws) {
    const EnvironmentSetting library("SDL_OPENGL_LIBRARY", "/nonexistent/libGL.so.1");
    const std::optional<std::string> found = in_own_process([] {
        const auto display = window("card", 0, {});
        if (display->accelerated()) return std::string("a renderer drew");
        display->show(short_run().front());
        const std::optional<Shown> shown = read_window(display->window_id());
        if (!shown) return std::string("not read back");
        const Difference off = compare(*shown, expected(short_run().front(), 960, 720, false));
        return off.pixels == 0 ? std::string() : said(off);
    });
    EXPECT_EQ(found, "");
}

}  // namespace

// A render device that only Mesa's software rasteriser drives (a computer whose card the
// rasteriser stands in for, in a virtual machine say): the game's own choice gives it up for the
// processor, and its rasteriser started no threads, which would stay.
TEST_F(WindowGraphics, ACardThatOnlyImitatesOneIsGivenUpWithoutThreadsLeft) {
    const std::optional<std::string> found = in_own_process(
        [] {
            const auto display = window(nullptr, 0, {});
            if (display->accelerated()) return std::string("a renderer drew");
            display->show(short_run().front());
            const std::optional<Shown> shown = read_window(display->window_id());
            if (!shown) return std::string("not read back");
            std::string wrong;
            const Difference off = compare(*shown, expected(short_run().front(), 960, 720, false));
            if (off.pixels != 0) wrong += said(off) + "; ";
            if (const int threads = rasteriser_threads())
                wrong += std::to_string(threads) + " rasteriser threads";
            return wrong;
        },
        pretend_render_device);
    if (!found) return cannot_run_here("no mount namespace with device nodes of its own here");
    EXPECT_EQ(found, "");
}
