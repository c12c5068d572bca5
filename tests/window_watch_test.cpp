// A replay watched in a window of the tests' own X server, drawn by the processor: after a seek
// (the start asked for with --seek, then 10 seconds back), the window shows above its margin
// exactly what `korvanex-sim --replay FILE --shot T:FILE.png` shows at that time, scaled as the
// window scales it, and the margin below it says where the replay is.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/korvanex_recording.h"
#include "app/real_game.h"
#include "app/simulator.h"
#include "crisp_window.h"
#include "environment_setting.h"
#include "platform/palettes.h"
#include "platform/sdl/window_margin.h"
#include "png_reading.h"
#include "test_machine.h"
#include "window_events.h"
#include "x_server.h"

namespace {

constexpr int width = platform::DisplaySettings::default_width;
constexpr int height = platform::DisplaySettings::default_height;

// A shot of the play screen read back into screen memory: its palette indices and, from the
// colours as displayed, the DAC's six bits a component.
platform::Picture picture_of(const ReadPng& png) {
    platform::Picture picture;
    picture.mode =
        png.palette.size() / 3 > 16 ? platform::ScreenMode::play : platform::ScreenMode::menu;
    std::copy(png.samples.begin(), png.samples.end(), picture.pixels.begin());
    const auto six_bits = [](std::uint8_t shown) {
        std::uint8_t component = 0;
        while (component < 63 && platform::display_component(component) < shown)
            ++component;
        return component;
    };
    for (std::size_t i = 0; i * 3 < png.palette.size() && i < picture.palette.size(); ++i)
        picture.palette[i] = {six_bits(png.palette[i * 3]), six_bits(png.palette[i * 3 + 1]),
                              six_bits(png.palette[i * 3 + 2])};
    return picture;
}

// What the window shows above its margin at each time: the simulator's shots, scaled.
std::vector<std::vector<std::uint32_t>> expected_windows(const std::filesystem::path& recording,
                                                         const std::vector<std::string>& times,
                                                         const std::filesystem::path& scratch) {
    std::vector<std::string> arguments = {"--replay", recording.string()};
    for (std::size_t i = 0; i < times.size(); ++i)
        arguments.insert(
            arguments.end(),
            {"--shot", times[i] + ":" + (scratch / (std::to_string(i) + ".png")).string()});
    SimulatorOptions options = parse_simulator_options(arguments);
    options.data_directory = data_directory;
    std::ostringstream errors, output;
    EXPECT_EQ(run_simulator(options, errors, output), 0) << errors.str();
    std::vector<std::vector<std::uint32_t>> windows;
    const int above_margin = height - platform::margin_height(height);
    for (std::size_t i = 0; i < times.size(); ++i) {
        const ReadPng png = read_png(scratch / (std::to_string(i) + ".png"));
        EXPECT_TRUE(png.ok && png.width == 320 && png.height == 200)
            << "the shot at " << times[i] << " is not of a graphics screen";
        windows.push_back(crisp_window(picture_of(png), width, above_margin));
    }
    return windows;
}

// Where the window's picture first differs from the expected; empty when it does not.
std::string difference(const Shown& shown, const std::vector<std::uint32_t>& expected) {
    if (shown.width != width || shown.height != height)
        return "the window is " + std::to_string(shown.width) + " x " +
               std::to_string(shown.height);
    const int rows = static_cast<int>(expected.size()) / width;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (shown.at(x, y) != expected[static_cast<std::size_t>(y) * width + x]) {
                std::ostringstream where;
                where << "pixel " << x << ", " << y << " is " << std::hex << shown.at(x, y)
                      << ", expected " << expected[static_cast<std::size_t>(y) * width + x];
                return where.str();
            }
    return {};
}

TEST(WindowWatch, AfterASeekTheWindowShowsTheSimulatorsShotAtThatTime) {
    VirtualXServer server(1280, 1024);
    if (!server.running()) {
        if (std::getenv("CI")) FAIL() << "no X server: " << server.failure();
        GTEST_SKIP() << "no X server: " << server.failure();
    }
    const EnvironmentSetting display("DISPLAY", server.display().c_str()),
        video("SDL_VIDEODRIVER", "x11"), audio("SDL_AUDIODRIVER", "dummy"),
        graphics("KORVANEX_GRAPHICS", "processor");

    ScratchDirectory scratch;
    const std::filesystem::path recording = recordings_directory / "novice-whole-game.kxr";
    // Ten minutes into the whole game, in play; and 10 seconds before.
    const auto expected = expected_windows(recording, {"600.5", "590.5"}, scratch.path());
    ASSERT_EQ(expected.size(), 2u);

    RealGameOptions options;
    options.data_directory = data_directory;
    options.current_directory = scratch.path();
    RecordingChoice choice;
    choice.replay = recording;
    choice.seek = platform::ReplayPosition{600.5, std::nullopt};
    std::string seen[2];
    bool margin_drawn = false;
    std::thread viewer;
    options.started = [&](std::uint32_t window) {
        // Paused from the start: the replay stands still where it arrives.
        push_key(SDL_SCANCODE_SPACE, true, window);
        push_key(SDL_SCANCODE_SPACE, false, window);
        viewer = std::thread([&, window] {
            for (int i = 0; i < 2; ++i) {
                if (i == 1) {
                    push_key(SDL_SCANCODE_LEFT, true, window);
                    push_key(SDL_SCANCODE_LEFT, false, window);
                }
                seen[i] = "nothing shown";
                poll_until(
                    [&] {
                        const std::optional<Shown> shown = read_window(window);
                        if (!shown) return false;
                        seen[i] = difference(*shown, expected[static_cast<std::size_t>(i)]);
                        const int top = height - platform::margin_height(height);
                        for (int y = top; y < height && seen[i].empty(); ++y)
                            for (int x = 0; x < width; ++x)
                                margin_drawn = margin_drawn || shown->at(x, y) != 0;
                        return seen[i].empty();
                    },
                    std::chrono::seconds(60));
            }
            push_key(SDL_SCANCODE_ESCAPE, true, window);
        });
    };
    std::ostringstream errors;
    {
        const Watchdog watchdog(std::chrono::seconds(150));
        EXPECT_EQ(run_recorded_real_game(options, choice, errors), 0) << errors.str();
    }
    if (viewer.joinable()) viewer.join();
    EXPECT_EQ(seen[0], "") << "after --seek 600.5";
    EXPECT_EQ(seen[1], "") << "after LEFT, 10 seconds back";
    EXPECT_TRUE(margin_drawn) << "nothing in the margin";
}

}  // namespace
