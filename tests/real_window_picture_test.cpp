// The window's picture as the processor draws it: after any run of changes it is exactly the
// whole screen coloured and scaled afresh.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "cannot_run.h"
#include "crisp_window.h"
#include "environment_setting.h"
#include "platform/host/crisp_scaler.h"
#include "platform/host/picture_layout.h"
#include "platform/palettes.h"
#include "platform/screen.h"
#include "platform/sdl/colour_picture.h"
#include "platform/sdl/display.h"

namespace {

// A play screen of busy pixels, as a frame of play looks to the scaler.
platform::Picture play_picture() {
    platform::Picture picture;
    picture.mode = platform::ScreenMode::play;
    picture.palette = platform::play_palette();
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return picture;
}

// Scattered changes of a frame: a few pixels, a sprite's box and a whole row.
void move_things(platform::Picture& picture, int step) {
    for (int i = 0; i < 40; ++i)
        picture.pixels[static_cast<std::size_t>((i * 7919 + step * 104729) %
                                                platform::screen_pixels)] ^=
            static_cast<std::uint8_t>(step + 1);
    for (int y = 50 + step; y < 66 + step; ++y)
        for (int x = 300; x < 320; ++x)
            picture.pixels[static_cast<std::size_t>(y * platform::screen_width + x)] += 3;
    for (int x = 0; x < platform::screen_width; ++x)
        picture.pixels[static_cast<std::size_t>((199 - step) * platform::screen_width + x)] = 9;
}

TEST(RealScaler, ScalingPaletteIndicesGivesWhatScalingTheirColoursGives) {
    platform::Picture picture = play_picture();
    for (const auto& [out_w, out_h] : {std::pair{960, 720}, {1000, 750}, {641, 401}}) {
        platform::CrispScaler indexed, coloured;
        std::vector<std::uint32_t> kept(static_cast<std::size_t>(out_w * out_h));
        std::vector<std::uint32_t> whole(kept.size());
        for (int step = 0; step < 4; ++step) {
            if (step == 2) picture.palette[picture.pixels[0]].green ^= 0x15;  // a new colour
            const auto palette = platform::screen_colours(picture);
            indexed.scale(picture.pixels.data(), palette.data(), platform::screen_width,
                          platform::screen_height, kept.data(), out_w, out_h, out_w, step > 0);
            const platform::ColourPicture colours = platform::colour_picture(picture);
            coloured.scale(colours.pixels.data(), colours.width, colours.height, whole.data(),
                           out_w, out_h, out_w);
            ASSERT_EQ(kept, whole) << out_w << " x " << out_h << ", step " << step;
            move_things(picture, step);
        }
        // Nothing changed: nothing written; a redraw at another size is the whole picture.
        const auto palette = platform::screen_colours(picture);
        indexed.scale(picture.pixels.data(), palette.data(), platform::screen_width,
                      platform::screen_height, kept.data(), out_w, out_h, out_w, true);
        EXPECT_TRUE(indexed
                        .scale(picture.pixels.data(), palette.data(), platform::screen_width,
                               platform::screen_height, kept.data(), out_w, out_h, out_w, true)
                        .empty());
        std::vector<std::uint32_t> again(320 * 240), fresh(again.size());
        indexed.redraw(again.data(), 320, 240, 320);
        const platform::ColourPicture colours = platform::colour_picture(picture);
        platform::CrispScaler().scale(colours.pixels.data(), colours.width, colours.height,
                                      fresh.data(), 320, 240, 320);
        EXPECT_EQ(again, fresh) << "the redraw after " << out_w << " x " << out_h;
    }
}

TEST(RealScaler, TheWrittenBandsHoldEveryChangedPixelInFewRectangles) {
    platform::Picture picture = play_picture();
    const int w = 960, h = 720;
    platform::CrispScaler scaler;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w * h));
    const auto palette = platform::screen_colours(picture);
    scaler.scale(picture.pixels.data(), palette.data(), 320, 200, out.data(), w, h, w);
    // Changes far apart: at the top, in the middle, at the bottom right.
    for (const int at : {5 * 320 + 10, 100 * 320 + 160, 199 * 320 + 319, 198 * 320 + 300})
        picture.pixels[static_cast<std::size_t>(at)] ^= 0x55;
    const std::vector<std::uint32_t> before = out;
    const auto area =
        scaler.scale(picture.pixels.data(), palette.data(), 320, 200, out.data(), w, h, w, true);
    for (const int most : {16, 3, 2, 1}) {
        const auto bands = scaler.written_bands(most);
        ASSERT_FALSE(bands.empty());
        EXPECT_LE(static_cast<int>(bands.size()), most);
        std::int64_t pixels = 0;
        for (const auto& band : bands)
            pixels += static_cast<std::int64_t>(band.end_row - band.first_row) *
                      (band.end_column - band.first_column);
        const std::int64_t whole = static_cast<std::int64_t>(area.end_row - area.first_row) *
                                   (area.end_column - area.first_column);
        if (most >= 3) {  // one band for each place changed
            EXPECT_LT(pixels * 10, whole) << most << " bands: " << pixels << " pixels";
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto i = static_cast<std::size_t>(y * w + x);
                if (out[i] == before[i]) continue;
                const bool inside = std::any_of(bands.begin(), bands.end(), [&](const auto& b) {
                    return y >= b.first_row && y < b.end_row && x >= b.first_column &&
                           x < b.end_column;
                });
                ASSERT_TRUE(inside)
                    << "pixel " << x << ", " << y << " changed outside " << most << " bands";
            }
    }
}

// A window on SDL's dummy video driver, drawn by the processor (whatever card the computer
// has), whose pixels the test can read.
class RealWindowPicture : public ::testing::Test {
  protected:
    void SetUp() override {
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
        display.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The window's pixels, each 0xRRGGBB.
    std::vector<std::uint32_t> window_pixels() const {
        SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(display->window_id()));
        std::vector<std::uint32_t> pixels;
        if (!surface || surface->format->BytesPerPixel != 4) return pixels;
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

    const EnvironmentSetting processor_{"KORVANEX_GRAPHICS", "processor"};
    std::optional<platform::Display> display;
};

TEST_F(RealWindowPicture, TheWindowShowsExactlyTheWholePictureAfterEveryChange) {
    platform::Picture picture = play_picture();
    const auto shows = [&](const char* what) {
        display->show(picture);
        const auto seen = window_pixels();
        const auto wanted = expected(picture);
        ASSERT_EQ(seen.size(), wanted.size()) << what;
        const auto [at, _] = std::mismatch(seen.begin(), seen.end(), wanted.begin());
        if (at == seen.end()) return;
        const auto i = at - seen.begin();
        ADD_FAILURE() << what << ": pixel " << i % 960 << ", " << i / 960 << " is " << std::hex
                      << *at << ", expected " << wanted[static_cast<std::size_t>(i)];
    };
    shows("the first picture");
    for (int step = 0; step < 3; ++step) {
        move_things(picture, step);
        shows("moving things");
    }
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
    picture.mode = platform::ScreenMode::play;
    picture.palette = platform::play_palette();
    shows("back to play");
    display->set_visible(false);
    move_things(picture, 3);
    display->show(picture);  // hidden: nothing drawn
    display->set_visible(true);
    display->redraw();
    shows("shown again");
}

}  // namespace
