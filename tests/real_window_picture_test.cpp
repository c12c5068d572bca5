// The window's picture as the processor draws it: after any run of changes it is exactly the
// whole screen coloured and scaled afresh.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "busy_picture.h"
#include "cannot_run.h"
#include "crisp_window.h"
#include "environment_setting.h"
#include "platform/palettes.h"
#include "platform/screen.h"
#include "platform/sdl/display.h"

namespace {

// A window on SDL's dummy video driver, drawn by the processor (whatever card the computer
// has), whose pixels the test can read.
class RealWindowPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL picks its video driver when the video subsystem starts, so this has to come before
        // the init call; the 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        try {
            display.emplace(platform::DisplaySettings{});
        } catch (const platform::DisplayError& error) {
            return cannot_run_here(error.what());
        }
        ASSERT_FALSE(display->accelerated()) << "a graphics card draws";
    }
    void TearDown() override {
        // The display goes first, while SDL's video subsystem it was created on is still up.
        display.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The window's pixels, each 0xRRGGBB.
    std::vector<std::uint32_t> window_pixels() const {
        SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(display->window_id()));
        std::vector<std::uint32_t> pixels;
        // With no surface, or pixels that are not 4 bytes wide, the result is empty, and the
        // caller's size check then fails instead of misread memory being compared.
        if (!surface || surface->format->BytesPerPixel != 4) return pixels;
        // `pitch` is a row's length in bytes, padding included, so a quarter of it is the step
        // between rows in pixels. The mask drops the top byte, which is no part of the colour.
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x)
                pixels.push_back(
                    static_cast<const std::uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] &
                    0xFFFFFF);
        return pixels;
    }

    // The screen coloured and scaled afresh into a black 960 x 720 window.
    static std::vector<std::uint32_t> expected(const platform::Picture& picture) {
        return crisp_window(picture, platform::DisplaySettings::default_width,
                            platform::DisplaySettings::default_height);
    }

    // Built with the fixture, so before SetUp creates the display; declared above `display`, it
    // also outlives it.
    const EnvironmentSetting processor_{"KORVANEX_GRAPHICS", "processor"};
    std::optional<platform::Display> display;
};

TEST_F(RealWindowPicture, TheWindowShowsExactlyTheWholePictureAfterEveryChange) {
    platform::Picture picture = busy_play_picture();
    // Each call draws over what the previous one left in the window, so a part wrongly left
    // undrawn shows up as a mismatch. A failed assertion here leaves only the lambda, and the
    // later steps still run.
    const auto shows = [&](const char* what) {
        display->show(picture);
        const auto seen = window_pixels();
        const auto wanted = expected(picture);
        ASSERT_EQ(seen.size(), wanted.size()) << what;
        // `mismatch` is given no end for the second range, so the equal sizes asserted above keep
        // it in bounds.
        const auto [at, _] = std::mismatch(seen.begin(), seen.end(), wanted.begin());
        if (at == seen.end()) return;
        const auto i = at - seen.begin();
        // Pixel 1930, for example, is reported as 10, 2.
        ADD_FAILURE() << what << ": pixel " << i % 960 << ", " << i / 960 << " is " << std::hex
                      << *at << ", expected " << wanted[static_cast<std::size_t>(i)];
    };
    shows("the first picture");
    for (int step = 0; step < 3; ++step) {
        move_things(picture, step);
        shows("moving things");
    }
    // Flipping bits always gives a different red, while the pixels keep their values.
    picture.palette[7].red ^= 0x2A;
    shows("a colour changed");
    picture.mode = platform::ScreenMode::menu;
    picture.palette = platform::menu_palette();
    for (auto& pixel : picture.pixels)
        pixel &= 0x0F;
    shows("the menu screen");
    picture.mode = platform::ScreenMode::text;
    picture.text.fill(' ');
    picture.text[0] = 'K';
    shows("text mode");
    picture.text[81] = 'X';
    shows("another character");
    // The pixels still hold the 0 to 15 left by the menu step.
    picture.mode = platform::ScreenMode::play;
    picture.palette = platform::play_palette();
    shows("back to play");
    display->set_visible(false);
    // Changed while hidden, so what the window last drew is out of date when it returns.
    move_things(picture, 3);
    display->show(picture);  // hidden: nothing drawn
    display->set_visible(true);
    display->redraw();
    shows("shown again");
}

}  // namespace
