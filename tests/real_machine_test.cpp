// The real machine's pure pieces, and a smoke run of the game in a window on SDL's dummy drivers.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "app/real_game.h"
#include "display/screens.h"
#include "display/sprites.h"
#include "input/keyboard.h"
#include "menu/main_menu.h"
#include "platform/palettes.h"
#include "platform/runtime.h"
#include "platform/sdl/crisp_scaler.h"
#include "platform/sdl/keyboard_input.h"
#include "platform/sdl/keyboard_map.h"
#include "platform/sdl/picture_layout.h"
#include "platform/sdl/speaker_output.h"
#include "platform/square_wave_synth.h"
#include "state/game_state.h"
#include "test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(RealKeyboard, ScanCodesBecomeTheBytesOfAPcKeyboard) {
    struct Case {
        SDL_Scancode key;
        Bytes down, up;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
        {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
        {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
        {SDL_SCANCODE_LCTRL, {0x1D}, {0x9D}},
        {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
        {SDL_SCANCODE_KP_4, {0x4B}, {0xCB}},
        {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
        {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
        {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
        {SDL_SCANCODE_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
        {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
        {SDL_SCANCODE_Z, {0x2C}, {0xAC}},
        {SDL_SCANCODE_Y, {0x15}, {0x95}},
        {SDL_SCANCODE_N, {0x31}, {0xB1}},
        {SDL_SCANCODE_F1, {0x3B}, {0xBB}},
        {SDL_SCANCODE_F5, {0x3F}, {0xBF}},
        {SDL_SCANCODE_F12, {0x58}, {0xD8}},
        {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
        {SDL_SCANCODE_PRINTSCREEN, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
        {SDL_SCANCODE_F13, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::set1_bytes(c.key, true), c.down) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(platform::set1_bytes(c.key, false), c.up) << SDL_GetScancodeName(c.key);
    }
}

TEST(RealKeyboard, RepeatsAndFullscreenTogglesNeverReachTheGame) {
    platform::KeyboardInput keys;
    EXPECT_EQ(keys.key(SDL_SCANCODE_SPACE, true, false, false).bytes, Bytes{0x39});
    EXPECT_EQ(keys.key(SDL_SCANCODE_SPACE, true, true, false).bytes, Bytes{});
    EXPECT_EQ(keys.key(SDL_SCANCODE_SPACE, false, false, false).bytes, Bytes{0xB9});

    const auto alt_enter = keys.key(SDL_SCANCODE_RETURN, true, false, true);
    EXPECT_TRUE(alt_enter.toggle_fullscreen);
    EXPECT_EQ(alt_enter.bytes, Bytes{});
    EXPECT_EQ(keys.key(SDL_SCANCODE_RETURN, false, false, false).bytes, Bytes{})
        << "the release of a swallowed Enter reached the game";
    const auto f11 = keys.key(SDL_SCANCODE_F11, true, false, false);
    EXPECT_TRUE(f11.toggle_fullscreen);
    EXPECT_EQ(keys.key(SDL_SCANCODE_F11, false, false, false).bytes, Bytes{});
    EXPECT_EQ(keys.key(SDL_SCANCODE_RETURN, true, false, false).bytes, Bytes{0x1C});
}

TEST(RealKeyboard, LosingTheFocusLetsGoOfEveryKey) {
    platform::KeyboardInput keys;
    keys.key(SDL_SCANCODE_LEFT, true, false, false);
    keys.key(SDL_SCANCODE_LCTRL, true, false, false);
    Bytes released = keys.release_all();
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (Bytes{0x9D, 0xCB, 0xE0}));
    EXPECT_EQ(keys.release_all(), Bytes{});
    EXPECT_EQ(keys.key(SDL_SCANCODE_LEFT, false, false, false).bytes, Bytes{})
        << "a key released twice";
}

TEST(RealPicture, OutputRectangleIsTheLargestCentredFourByThree) {
    struct Case {
        int width, height;
        platform::Rectangle place;
        int scale;  // of 320 x 200
    };
    const Case cases[] = {
        {960, 720, {0, 0, 960, 720}, 4},         // the default window
        {1920, 1080, {240, 0, 1440, 1080}, 6},   // fullscreen, bars at the sides
        {1280, 1024, {0, 32, 1280, 960}, 5},     // bars above and below
        {1600, 1200, {0, 0, 1600, 1200}, 6},     // exactly 5 x 6 a pixel
        {3840, 2160, {480, 0, 2880, 2160}, 11},  // high-DPI
        {320, 240, {0, 0, 320, 240}, 2},        {0, 0, {0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        const platform::Rectangle place = platform::output_rectangle(c.width, c.height);
        EXPECT_EQ(place, c.place) << c.width << " x " << c.height;
        EXPECT_EQ(platform::crisp_scale(place, 320, 200), c.scale) << c.width << " x " << c.height;
    }
}

TEST(RealPicture, SixBitColoursShowAsEightBit) {
    const std::pair<int, int> cases[] = {{0, 0},    {1, 4},    {16, 65}, {21, 85},
                                         {32, 130}, {42, 170}, {63, 255}};
    for (const auto& [six, eight] : cases)
        EXPECT_EQ(platform::display_component(static_cast<std::uint8_t>(six)), eight) << six;
}

// Crisp scaling as two steps: a whole multiple by nearest neighbour, then a linear scaling
// down with the sample point at the centre of each output pixel.
std::vector<std::uint32_t> reference_scale(const std::vector<std::uint32_t>& in, int w, int h,
                                           int out_w, int out_h) {
    const int k = platform::crisp_scale(platform::Rectangle{0, 0, out_w, out_h}, w, h);
    const auto channel = [&](int ex, int ey, int shift) {
        return static_cast<double>((in[static_cast<std::size_t>(ey / k * w + ex / k)] >> shift) &
                                   0xFF);
    };
    std::vector<std::uint32_t> out(static_cast<std::size_t>(out_w * out_h));
    for (int y = 0; y < out_h; ++y)
        for (int x = 0; x < out_w; ++x) {
            const double u = std::clamp((x + 0.5) * w * k / out_w - 0.5, 0.0, w * k - 1.0);
            const double v = std::clamp((y + 0.5) * h * k / out_h - 0.5, 0.0, h * k - 1.0);
            const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
            const int u1 = std::min(u0 + 1, w * k - 1), v1 = std::min(v0 + 1, h * k - 1);
            const double fu = u - u0, fv = v - v0;
            std::uint32_t pixel = 0xFF000000;
            for (int shift : {0, 8, 16}) {
                const double top = channel(u0, v0, shift) * (1 - fu) + channel(u1, v0, shift) * fu;
                const double bottom =
                    channel(u0, v1, shift) * (1 - fu) + channel(u1, v1, shift) * fu;
                pixel |= static_cast<std::uint32_t>(std::lround(top * (1 - fv) + bottom * fv))
                         << shift;
            }
            out[static_cast<std::size_t>(y * out_w + x)] = pixel;
        }
    return out;
}

TEST(RealPicture, TheProcessorsScalingIsTheTwoStepCrispScaling) {
    const int w = 32, h = 20;
    std::vector<std::uint32_t> picture(w * h);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = 0xFF000000 | static_cast<std::uint32_t>(i * 2654435761u & 0xFFFFFF);
    for (const auto& [out_w, out_h] : {std::pair{96, 72}, {100, 75}, {64, 48}, {45, 34}}) {
        platform::CrispScaler scaler;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(out_w * out_h));
        scaler.scale(picture.data(), w, h, out.data(), out_w, out_h, out_w);
        const auto expected = reference_scale(picture, w, h, out_w, out_h);
        for (std::size_t i = 0; i < out.size(); ++i)
            for (int shift : {0, 8, 16})
                ASSERT_NEAR(int(out[i] >> shift & 0xFF), int(expected[i] >> shift & 0xFF), 2)
                    << out_w << " x " << out_h << ", pixel " << i;
    }
}

TEST(RealPicture, RescalingOnlyTheChangedRowsGivesTheWholeResult) {
    const int w = 32, h = 20, out_w = 96, out_h = 72;
    std::vector<std::uint32_t> picture(w * h);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = 0xFF000000 | static_cast<std::uint32_t>(i * 40503u & 0xFFFFFF);
    platform::CrispScaler kept;
    std::vector<std::uint32_t> window(out_w * out_h);
    kept.scale(picture.data(), w, h, window.data(), out_w, out_h, out_w);
    EXPECT_EQ(kept.scale(picture.data(), w, h, window.data(), out_w, out_h, out_w, true).second, 0)
        << "nothing changed, nothing written";

    for (const int row : {0, 7, 19})
        picture[static_cast<std::size_t>(row * w + 5)] ^= 0x00FFFFFF;
    const auto [first, end] =
        kept.scale(picture.data(), w, h, window.data(), out_w, out_h, out_w, true);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, out_h);
    platform::CrispScaler fresh;
    std::vector<std::uint32_t> whole(out_w * out_h);
    fresh.scale(picture.data(), w, h, whole.data(), out_w, out_h, out_w);
    EXPECT_EQ(window, whole);

    picture[static_cast<std::size_t>(10 * w)] ^= 0x00FFFFFF;  // one row in the middle
    const auto band = kept.scale(picture.data(), w, h, window.data(), out_w, out_h, out_w, true);
    EXPECT_GT(band.first, 0);
    EXPECT_LT(band.second, out_h);
    fresh.scale(picture.data(), w, h, whole.data(), out_w, out_h, out_w);
    EXPECT_EQ(window, whole);
}

// Where the synth's output is clearly sounding: more than half the level.
std::pair<int, int> sounding_span(const std::vector<float>& samples) {
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(samples.size()); ++i)
        if (std::abs(samples[static_cast<std::size_t>(i)]) > 0.5f) {
            if (first < 0) first = i;
            last = i;
        }
    return {first, last};
}

TEST(RealSpeaker, AToneHeldForNSamplesSoundsForNSamples) {
    for (const int held : {480, 1000, 1921}) {
        platform::SquareWaveSynth synth(48000, 1.0f);
        synth.change(1000, 440);
        synth.change(1000 + held, 0);
        std::vector<float> samples(4000);
        synth.render(samples.data(), 1500);
        synth.render(samples.data() + 1500, 2500);  // buffer sizes do not matter
        const auto [first, last] = sounding_span(samples);
        EXPECT_EQ(first, 1000) << "held " << held;
        EXPECT_EQ(last, 1000 + held - 1) << "held " << held;
        // Band-limited edges ring a little, but only within half a kernel of the tone.
        for (int i = 0; i < 4000; ++i) {
            if (i < 1000 - 8 || i > 1000 + held + 8) {
                ASSERT_EQ(samples[static_cast<std::size_t>(i)], 0.0f) << "sample " << i;
            }
        }
    }
}

TEST(RealSpeaker, UltrasonicTonesAndAClosedGateAreSilence) {
    platform::SquareWaveSynth synth(48000, 1.0f);
    synth.change(0, 30000);
    std::vector<float> samples(2000);
    synth.render(samples.data(), 2000);
    EXPECT_EQ(sounding_span(samples).first, -1);

    TestMachine t;
    t.run([] { platform::sound(2'000'000); });  // a divisor of 0 counts 65536
    EXPECT_NEAR(t.machine.speaker.frequency(), 1193182.0 / 65536, 1e-9);
    t.run([] { platform::sound(0); });
    EXPECT_EQ(t.machine.speaker.frequency(), 0.0);
}

TEST(RealSpeaker, ChangesReachTheOutputWithinTwoCallbacksAndKeepTheirLength) {
    platform::SpeakerOutput output;
    output.measure_latency();
    constexpr int frames = 512;
    constexpr std::int64_t period = frames * 1'000'000'000LL / platform::SpeakerOutput::sample_rate;
    std::vector<float> samples;
    std::vector<float> block(frames);
    std::int64_t now = 0;
    for (int callback = 0; callback < 40; ++callback, now += period) {
        if (callback == 10) output.change(now + period / 3, 1000);
        if (callback == 20) output.change(now + period / 3, 0);  // ten periods later
        output.fill(block.data(), frames, now);
        samples.insert(samples.end(), block.begin(), block.end());
    }
    ASSERT_EQ(output.latencies().size(), 2u);
    for (const std::int64_t latency : output.latencies())
        EXPECT_LE(latency, 2 * period);
    // The speaker's filter softens the edges; the tone's length stays ten periods.
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(samples.size()); ++i)
        if (std::abs(samples[static_cast<std::size_t>(i)]) > 0.05f) {
            if (first < 0) first = i;
            last = i;
        }
    EXPECT_NEAR(last - first, 10 * frames, 30);
}

// The game in a window on SDL's dummy drivers; keys go through SDL's own event queue.
class RealGame : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    static void push_key(SDL_Scancode key, bool down, std::uint32_t window) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = window;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        SDL_PushEvent(&event);
    }

    static void push_quit() {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }
};

TEST_F(RealGame, TheSpineRunsAndEndsOnAQuitEvent) {
    ScratchDirectory dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());  // where the game keeps its files
    // At the speed 10 the intro lasts a fifth of a second.
    write_file(dir.path() / "speed.spa", Bytes(10, '-'));
    RealGameOptions options;
    options.data_directory = data_directory;
    std::thread player;
    options.started = [&](std::uint32_t window) {
        player = std::thread([window] {
            // ENTER through the speed screen and the logo, SPACE for GAME once the intro ends.
            push_key(SDL_SCANCODE_RETURN, true, window);
            push_key(SDL_SCANCODE_SPACE, true, window);
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            push_quit();
        });
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_real_game(options), 0);
    player.join();
    std::filesystem::current_path(before);
    EXPECT_GE(game.alienwave, 48) << "the outer loop never started a game";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
        << "the quit event did not end the program at once";
}

TEST_F(RealGame, KeysReachTheGamesTableThroughTheKeyboardInterrupt) {
    RealGameOptions options;
    // A program that waits for the grey LEFT arrow, then for the keypad's ENTER to go up.
    options.program = [] {
        setkeyhandler();
        while (!key_down(75)) {
        }
        while (!key_down(28)) {
        }
        while (key_down(28)) {
        }
        platform::exit(game.keybuffer[75] ? 42 : 43);
    };
    std::thread player;
    options.started = [&](std::uint32_t window) {
        player = std::thread([window] {
            push_key(SDL_SCANCODE_LEFT, true, window);
            push_key(SDL_SCANCODE_KP_ENTER, true, window);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            push_key(SDL_SCANCODE_KP_ENTER, false, window);
        });
    };
    EXPECT_EQ(run_real_game(options), 42);
    player.join();
}

// The menu at the speed 10, and a player who chooses EXIT (five rows down and SPACE, each key
// let go before the next) and then does what `then` does.
class RealGameExit : public RealGame {
  protected:
    // Each key is held 60 ms, so that the game sees it go down. Should the game still run ten
    // seconds after `then`, the window is closed: a fault fails the test instead of hanging it.
    RealGameOptions menu_until_exit(const std::function<void(std::uint32_t)>& then) {
        RealGameOptions options;
        options.data_directory = data_directory;
        options.program = [] {
            setkeyhandler();
            enter_menu_screen();
            sprite_read("alien.dat", 2);
            game.nopee = 10;
            mainmenu();
        };
        options.started = [this, then](std::uint32_t window) {
            player = std::thread([this, window, then] {
                for (int row = 0; row <= 5; ++row) {
                    const SDL_Scancode key = row < 5 ? SDL_SCANCODE_DOWN : SDL_SCANCODE_SPACE;
                    push_key(key, true, window);
                    std::this_thread::sleep_for(std::chrono::milliseconds(60));
                    push_key(key, false, window);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                then(window);
                for (int i = 0; i < 1000 && !ended.load(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!ended.load()) push_quit();
            });
        };
        return options;
    }

    // Runs the game to its end: its status, and how long it took.
    std::pair<int, std::chrono::steady_clock::duration> run(const RealGameOptions& options) {
        const auto start = std::chrono::steady_clock::now();
        const int status = run_real_game(options);
        const auto took = std::chrono::steady_clock::now() - start;
        ended.store(true);
        player.join();
        return {status, took};
    }

    std::thread player;
    std::atomic<bool> ended{false};
};

TEST_F(RealGameExit, ExitShowsItsLineUntilAKeyAndEndsWithStatusOne) {
    const RealGameOptions options = menu_until_exit([](std::uint32_t window) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        push_key(SDL_SCANCODE_Q, true, window);
    });
    testing::internal::CaptureStdout();
    const auto [status, took] = run(options);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, std::string(closing_banner) + "\n");
    EXPECT_EQ(game.installed, 0);
    EXPECT_GE(took, std::chrono::milliseconds(800)) << "the program did not wait for the key";
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST_F(RealGameExit, ClosingTheWindowAtExitsLineEndsTheProgram) {
    const RealGameOptions options = menu_until_exit([](std::uint32_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        push_quit();
    });
    testing::internal::CaptureStdout();
    const auto [status, took] = run(options);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << "closing the window ends the game as it always does";
    EXPECT_EQ(game.installed, 0) << "the closing line was not reached";
    EXPECT_LT(took, std::chrono::seconds(10));
}

}  // namespace
