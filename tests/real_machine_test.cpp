// The real machine's pure pieces, and a smoke run of the game in a window on SDL's dummy drivers.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "app/real_game.h"
#include "display/screens.h"
#include "display/sprites.h"
#include "environment_setting.h"
#include "input/delay.h"
#include "input/keyboard.h"
#include "menu/main_menu.h"
#include "platform/crisp_scaler.h"
#include "platform/deadline_clock.h"
#include "platform/game_pace.h"
#include "platform/keyboard_input.h"
#include "platform/keyboard_map.h"
#include "platform/palettes.h"
#include "platform/picture_layout.h"
#include "platform/runtime.h"
#include "platform/screen.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/colour_picture.h"
#include "platform/sdl/gamepad_input.h"
#include "platform/sdl/key_usage.h"
#include "platform/sdl/screenshot.h"
#include "platform/speaker_output.h"
#include "platform/square_wave_synth.h"
#include "state/game_state.h"
#include "test_machine.h"
#include "window_events.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixes the byte sequences that the game's keyboard interrupt reads. Most rows follow one rule,
// release equals press plus 0x80, with 0xE0 repeated in front for grey keys. The exceptions stand
// at the end: Pause gives nothing on release, Print Screen sends two prefixed codes and undoes
// them in reverse order, and F13 is unknown to the table.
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
    // The key's name is printed on failure, as the loop would otherwise not tell which row went
    // wrong.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::set1_bytes(platform::key_usage(c.key), true), c.down)
            << SDL_GetScancodeName(c.key);
        EXPECT_EQ(platform::set1_bytes(platform::key_usage(c.key), false), c.up)
            << SDL_GetScancodeName(c.key);
    }
}

// Follows one KeyboardInput through presses, repeats and releases. Its arguments after the usage
// are down, repeat and Alt held; the result carries the game's bytes and the window's commands
// side by side, and a command comes with no bytes.
TEST(RealKeyboard, RepeatsAndTheWindowsCommandsNeverReachTheGame) {
    platform::KeyboardInput keys;
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_SPACE), true, false, false).bytes,
              Bytes{0x39});
    // The system's own repeat is dropped, so a held key reaches the game as a single press.
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_SPACE), true, true, false).bytes, Bytes{});
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_SPACE), false, false, false).bytes,
              Bytes{0xB9});

    const auto alt_enter = keys.key(platform::key_usage(SDL_SCANCODE_RETURN), true, false, true);
    EXPECT_TRUE(alt_enter.toggle_fullscreen);
    EXPECT_EQ(alt_enter.bytes, Bytes{});
    // This release comes without Alt, as when Alt is let go first. Whether it is swallowed
    // therefore depends on what the press did, not on the flags of this call.
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_RETURN), false, false, false).bytes,
              Bytes{})
        << "the release of a swallowed Enter reached the game";
    const auto f11 = keys.key(platform::key_usage(SDL_SCANCODE_F11), true, false, false);
    EXPECT_TRUE(f11.toggle_fullscreen);
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_F11), false, false, false).bytes, Bytes{});
    // The earlier Alt+Enter leaves nothing behind: the next plain Enter gives its byte.
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_RETURN), true, false, false).bytes,
              Bytes{0x1C});

    const auto f12 = keys.key(platform::key_usage(SDL_SCANCODE_F12), true, false, false);
    EXPECT_TRUE(f12.screenshot);
    EXPECT_EQ(f12.bytes, Bytes{});
    // The command belongs to the first press; a held F12 asks for no further picture.
    EXPECT_FALSE(keys.key(platform::key_usage(SDL_SCANCODE_F12), true, true, false).screenshot)
        << "a repeat";
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_F12), false, false, false).bytes, Bytes{});
}

// release_all lets go of what is held and forgets it, which makes both a second call and a late
// release event harmless.
TEST(RealKeyboard, LosingTheFocusLetsGoOfEveryKey) {
    platform::KeyboardInput keys;
    keys.key(platform::key_usage(SDL_SCANCODE_LEFT), true, false, false);
    keys.key(platform::key_usage(SDL_SCANCODE_LCTRL), true, false, false);
    Bytes released = keys.release_all();
    // Sorting separates the 0xE0 prefix from its code, so this checks which bytes are sent and not
    // their order.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (Bytes{0x9D, 0xCB, 0xE0}));
    EXPECT_EQ(keys.release_all(), Bytes{});
    EXPECT_EQ(keys.key(platform::key_usage(SDL_SCANCODE_LEFT), false, false, false).bytes, Bytes{})
        << "a key released twice";
}

// The picture is shown at 4:3 although 320 x 200 is wider than that, so a pixel is taller than it
// is broad. In 1920 x 1080 the height decides: 1080 x 4 / 3 = 1440 columns, with (1920 - 1440) / 2
// = 240 left at each side.
TEST(RealPicture, OutputRectangleIsTheLargestCentredFourByThree) {
    struct Case {
        int width, height;
        platform::Rectangle place;
        // The smallest whole multiple that covers the place both ways. For 1440 x 1080 the ratios
        // are 4.5 and 5.4, so 6; an empty place still gives 1, which keeps later divisions by the
        // scale valid.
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

// Here columns and rows get whole multiples of their own. In 1920 x 1080 five rows a pixel fit;
// four columns then give 1280 x 1000, nearer to 4:3 than the 1600 x 1000 of five. A window
// narrower than the picture gets an empty rectangle.
TEST(RealPicture, IntegerScalingTakesWholeMultiplesNearestToFourByThree) {
    const std::pair<std::pair<int, int>, platform::Rectangle> cases[] = {
        {{960, 720}, {0, 60, 960, 600}},        // 3 x 3 a pixel
        {{1600, 1200}, {0, 0, 1600, 1200}},     // 5 x 6: exactly 4:3
        {{1920, 1080}, {320, 40, 1280, 1000}},  // 4 x 5
        {{3840, 2160}, {640, 80, 2560, 2000}},  // 8 x 10
        {{320, 240}, {0, 20, 320, 200}},
        {{300, 240}, {0, 0, 0, 0}},  // smaller than the picture: nothing
    };
    for (const auto& [size, place] : cases)
        EXPECT_EQ(platform::integer_rectangle(size.first, size.second, 320, 200), place)
            << size.first << " x " << size.second;
    // The text screen's 640 x 400 in a 1920 x 1080 window: 2 x 2.
    EXPECT_EQ(platform::integer_rectangle(1920, 1080, 640, 400),
              (platform::Rectangle{320, 140, 1280, 800}));
    // Whole multiples are plain copies of each pixel.
    const std::vector<std::uint32_t> picture = {0xFF000001, 0xFF000002, 0xFF000003,
                                                0xFF000004, 0xFF000005, 0xFF000006};
    // A 3 x 2 picture at 5 x 6 a pixel, so 15 x 12 output pixels. The last argument of scale is
    // the length of an output row in pixels.
    std::vector<std::uint32_t> out(3 * 5 * 2 * 6);
    platform::CrispScaler().scale(picture.data(), 3, 2, out.data(), 15, 12, 15);
    // No blending may show at whole multiples. Output pixel (7, 6), for example, must be source
    // pixel (1, 1), which is entry 4 of the picture.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ(out[static_cast<std::size_t>(y * 15 + x)],
                      picture[static_cast<std::size_t>(y / 6 * 3 + x / 5)])
                << x << ", " << y;
}

// Checks the enlarged picture first, then the file's name and header. Three times 320 x 200 would
// be 960 x 600; the rows are stretched to 720 to give 4:3.
TEST(RealPicture, AScreenshotIsTheScreenThreeTimesAtFourByThreeInAPngOfItsOwn) {
    ScratchDirectory dir;
    platform::ColourPicture screen{320, 200, std::vector<std::uint32_t>(320 * 200, 0xFF102030)};
    // One white corner on a plain ground shows that the picture is neither flipped nor shifted: it
    // must stay at index 0, with the ground colour in the opposite corner.
    screen.pixels[0] = 0xFFFFFFFF;
    const platform::ColourPicture shot = platform::screenshot_of(screen);
    ASSERT_EQ(shot.width, 960);
    ASSERT_EQ(shot.height, 720);
    EXPECT_EQ(shot.pixels[0], 0xFFFFFFFF);
    EXPECT_EQ(shot.pixels[static_cast<std::size_t>(719 * 960 + 959)], 0xFF102030u);
    std::tm moment{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 give the year and month in the
    // expected name. With tm_isdst at -1, mktime works out daylight saving itself and the local
    // hour survives the round trip.
    moment.tm_year = 126, moment.tm_mon = 11, moment.tm_mday = 18, moment.tm_hour = 20;
    moment.tm_min = 5, moment.tm_sec = 9, moment.tm_isdst = -1;
    const std::time_t when = std::mktime(&moment);
    const auto first = platform::save_screenshot(screen, dir.path(), when);
    // The same moment again: the first file must be kept, so the second gets a number after its
    // name.
    const auto second = platform::save_screenshot(screen, dir.path(), when);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), "korvanex-20261218-200509.png");
    EXPECT_EQ(second->filename(), "korvanex-20261218-200509-2.png") << "the same second";
    const Bytes png = read_file(*first);
    // 33 bytes are the 8 of the signature and the 25 of the header chunk, which makes the slices
    // below valid.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(Bytes(png.begin() + 1, png.begin() + 4), (Bytes{'P', 'N', 'G'}));
    // Width starts at byte 16, after the signature, the chunk's length and its type. 0x03C0 is 960
    // and 0x02D0 is 720; then follow the depth 8 and colour type 2.
    EXPECT_EQ(Bytes(png.begin() + 16, png.begin() + 26),
              (Bytes{0, 0, 0x03, 0xC0, 0, 0, 0x02, 0xD0, 8, 2}))
        << "960 x 720, 8-bit true colour";
    // A directory that does not exist gives an empty result; the caller has to check for it.
    EXPECT_FALSE(platform::save_screenshot(screen, dir.path() / "missing", when));
}

// The cache may skip work when it believes nothing changed. After each kind of change its result
// is compared with a picture converted afresh, so a change it overlooks shows up as stale colours.
TEST(RealPicture, TheKeptColoursFollowEveryChangeOfPixelsPaletteAndMode) {
    platform::Picture picture;
    picture.mode = platform::ScreenMode::play;
    picture.palette = platform::play_palette();
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint8_t>(i * 7);
    platform::ColourPictureCache cache;
    // The cache lives outside the lambda, so each call updates it from the state the previous one
    // left. With a new cache a call would test nothing but a first conversion.
    const auto same = [&](const char* what) {
        const platform::ColourPicture fresh = platform::colour_picture(picture);
        const platform::ColourPicture& kept = cache.update(picture);
        EXPECT_EQ(kept.width, fresh.width) << what;
        EXPECT_EQ(kept.height, fresh.height) << what;
        EXPECT_TRUE(kept.pixels == fresh.pixels) << what;
    };
    same("the first picture");
    picture.pixels[320 * 100 + 5] ^= 0xFF;
    same("one pixel");
    // The colour changed is that of pixel 0, so it is certainly in use and the picture has to
    // differ. The XOR with 0x3F flips its six bits.
    picture.palette[picture.pixels[0]].red ^= 0x3F;
    same("a colour");
    picture.mode = platform::ScreenMode::menu;
    // Brings the indices down to 0 to 15 before the menu palette takes over.
    for (auto& pixel : picture.pixels)
        pixel &= 0x0F;
    picture.palette = platform::menu_palette();
    same("the menu screen");
    picture.mode = platform::ScreenMode::text;
    picture.text[0] = 'A';
    same("text mode");
    // Pixels and palette are as they were at the last menu picture; the mode alone differs from
    // the update before. A cache that compared just pixels and palette would return the text
    // screen here.
    picture.mode = platform::ScreenMode::menu;
    same("back from text mode");
}

// The brightest value must reach 255. Shifting by two bits alone would give 252 for 63 and 64 for
// 16, where 255 and 65 are expected.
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
    // 32 x 20 shown at 96 x 72 has the ratios 3 and 3.6, so the picture is first enlarged four
    // times, to 128 x 80.
    const int k = platform::crisp_scale(platform::Rectangle{0, 0, out_w, out_h}, w, h);
    // The enlarged picture is not stored: dividing its coordinates by k finds the source pixel.
    // `shift` selects one 8-bit component.
    const auto channel = [&](int ex, int ey, int shift) {
        return static_cast<double>((in[static_cast<std::size_t>(ey / k * w + ex / k)] >> shift) &
                                   0xFF);
    };
    std::vector<std::uint32_t> out(static_cast<std::size_t>(out_w * out_h));
    for (int y = 0; y < out_h; ++y)
        for (int x = 0; x < out_w; ++x) {
            // The centre of output column x, in columns of the enlarged picture. With 128 columns
            // shown as 96, x = 1 gives 1.5 x 128 / 96 - 0.5 = 1.5. Clamping keeps the sample
            // inside at the edges.
            const double u = std::clamp((x + 0.5) * w * k / out_w - 0.5, 0.0, w * k - 1.0);
            const double v = std::clamp((y + 0.5) * h * k / out_h - 0.5, 0.0, h * k - 1.0);
            const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
            // At the last column or row there is no neighbour, so the pixel is blended with
            // itself.
            const int u1 = std::min(u0 + 1, w * k - 1), v1 = std::min(v0 + 1, h * k - 1);
            // Blending shows just where the two neighbours come from different source pixels. With
            // 80 rows shown as 72, y = 3 falls at 3.39, between enlarged rows 3 and 4, which
            // belong to source rows 0 and 1: a seam.
            const double fu = u - u0, fv = v - v0;
            // Alpha is set to opaque and left out of the blending, which covers the three low
            // components.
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

// Compares the scaler with the slow but plain reference_scale over sizes with whole and with
// broken ratios.
TEST(RealPicture, TheProcessorsScalingIsTheTwoStepCrispScaling) {
    const int w = 32, h = 20;
    std::vector<std::uint32_t> picture(w * h);
    // Multiplying by a large odd number scatters the colours, so neighbours differ strongly and a
    // sample taken from the wrong pixel stands out.
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = 0xFF000000 | static_cast<std::uint32_t>(i * 2654435761u & 0xFFFFFF);
    for (const auto& [out_w, out_h] : {std::pair{96, 72}, {100, 75}, {64, 48}, {45, 34}}) {
        platform::CrispScaler scaler;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(out_w * out_h));
        scaler.scale(picture.data(), w, h, out.data(), out_w, out_h, out_w);
        const auto expected = reference_scale(picture, w, h, out_w, out_h);
        // Up to 2 of 255 is allowed for rounding. Components are compared one by one, as a
        // difference of 1 in a high component would be huge in the whole number.
        for (std::size_t i = 0; i < out.size(); ++i)
            for (int shift : {0, 8, 16})
                ASSERT_NEAR(int(out[i] >> shift & 0xFF), int(expected[i] >> shift & 0xFF), 2)
                    << out_w << " x " << out_h << ", pixel " << i;
    }
}

// With the last argument true, scale writes just what changed since this scaler's previous call
// and returns the area it wrote. The window buffer must therefore still hold the earlier result,
// and the sizes must be the same as before.
TEST(RealPicture, RescalingOnlyTheChangedRowsGivesTheWholeResult) {
    const int w = 32, h = 20, out_w = 96, out_h = 72;
    std::vector<std::uint32_t> picture(w * h);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = 0xFF000000 | static_cast<std::uint32_t>(i * 40503u & 0xFFFFFF);
    platform::CrispScaler kept;
    std::vector<std::uint32_t> window(out_w * out_h);
    kept.scale(picture.data(), w, h, window.data(), out_w, out_h, out_w);
    // The picture is edited in place further on, at the same address, so the scaler has to judge
    // by the pixels and not by the pointer.
    EXPECT_TRUE(kept.scale(picture.data(), w, h, window.data(), out_w, out_h, out_w, true).empty())
        << "nothing changed, nothing written";

    for (const int row : {0, 7, 19})
        picture[static_cast<std::size_t>(row * w + 5)] ^= 0x00FFFFFF;
    // One area covers the three changes. As source rows 0 and 19 are the first and the last, it
    // spans the full height.
    const auto area = kept.scale(picture.data(), w, h, window.data(), out_w, out_h, out_w, true);
    EXPECT_EQ(area.first_row, 0);
    EXPECT_EQ(area.end_row, out_h);
    // Source column 5 covers output columns 15 to 17, since 96 / 32 = 3. The area must reach from
    // 15 to 18 at least and stay narrower than 9 columns.
    EXPECT_LE(area.first_column, 5 * out_w / w);
    EXPECT_GE(area.end_column, 6 * out_w / w);
    EXPECT_LT(area.end_column - area.first_column, 3 * out_w / w) << "only column 5 changed";
    platform::CrispScaler fresh;
    std::vector<std::uint32_t> whole(out_w * out_h);
    fresh.scale(picture.data(), w, h, whole.data(), out_w, out_h, out_w);
    // Compares the whole window, so both a change left out and a pixel spoilt outside the area
    // would fail.
    EXPECT_EQ(window, whole);

    // Changes at both ends of rows, and one in the middle of the picture.
    picture[static_cast<std::size_t>(10 * w)] ^= 0x00FFFFFF;
    picture[static_cast<std::size_t>(3 * w + w - 1)] ^= 0x00FFFFFF;
    picture[static_cast<std::size_t>(12 * w + 17)] ^= 0x00FFFFFF;
    const auto band = kept.scale(picture.data(), w, h, window.data(), out_w, out_h, out_w, true);
    // Source rows 3 to 12 changed. At 3.6 output rows each they cover about rows 10 to 47, so the
    // top and the bottom must be left alone.
    EXPECT_GT(band.first_row, 0);
    EXPECT_LT(band.end_row, out_h);
    fresh.scale(picture.data(), w, h, whole.data(), out_w, out_h, out_w);
    EXPECT_EQ(window, whole);
    // Odd sizes, with seams blending two columns.
    for (const auto& [odd_w, odd_h] : {std::pair{100, 75}, {45, 34}}) {
        // New scalers for each size: the first call must draw everything, as there is no earlier
        // result of that size to build on.
        platform::CrispScaler odd_kept, odd_fresh;
        std::vector<std::uint32_t> odd_window(odd_w * odd_h), odd_whole(odd_w * odd_h);
        odd_kept.scale(picture.data(), w, h, odd_window.data(), odd_w, odd_h, odd_w);
        // 37 and 640 have no common factor, so the 40 steps hit 40 different pixels, spread over
        // the picture.
        for (int i = 0; i < 40; ++i)
            picture[static_cast<std::size_t>(i * 37 % (w * h))] += 0x010203;
        odd_kept.scale(picture.data(), w, h, odd_window.data(), odd_w, odd_h, odd_w, true);
        odd_fresh.scale(picture.data(), w, h, odd_whole.data(), odd_w, odd_h, odd_w);
        EXPECT_EQ(odd_window, odd_whole) << odd_w << " x " << odd_h;
    }
}

// Where the synth's output is clearly sounding: more than half the level.
std::pair<int, int> sounding_span(const std::vector<float>& samples) {
    // Stays -1 for both when the samples are silent, which the silence test relies on.
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(samples.size()); ++i)
        if (std::abs(samples[static_cast<std::size_t>(i)]) > 0.5f) {
            if (first < 0) first = i;
            last = i;
        }
    return {first, last};
}

// A change takes effect at an exact sample: with `held` at 480 the tone fills samples 1000 to
// 1479. The lengths include an odd one, 1921, so the end need not fall on a full period of the
// wave.
TEST(RealSpeaker, AToneHeldForNSamplesSoundsForNSamples) {
    for (const int held : {480, 1000, 1921}) {
        platform::SquareWaveSynth synth(48000, 1.0f);
        synth.change(1000, 440);
        synth.change(1000 + held, 0);
        std::vector<float> samples(4000);
        // The split at 1500 falls after the end of the shortest tone and inside the other two, so
        // the wave has to go on smoothly from one render call to the next.
        synth.render(samples.data(), 1500);
        synth.render(samples.data() + 1500, 2500);  // buffer sizes do not matter
        const auto [first, last] = sounding_span(samples);
        EXPECT_EQ(first, 1000) << "held " << held;
        EXPECT_EQ(last, 1000 + held - 1) << "held " << held;
        // Band-limited edges ring a little, but only within half a kernel of the tone.
        for (int i = 0; i < 4000; ++i) {
            // Farther out than 8 samples the output must be exactly 0, not merely small: no offset
            // and no slow decay may remain after a tone.
            if (i < 1000 - 8 || i > 1000 + held + 8) {
                ASSERT_EQ(samples[static_cast<std::size_t>(i)], 0.0f) << "sample " << i;
            }
        }
    }
}

TEST(RealSpeaker, UltrasonicTonesAndAClosedGateAreSilence) {
    platform::SquareWaveSynth synth(48000, 1.0f);
    // At 48000 samples a second nothing above 24000 Hz can be represented; played anyway, 30000 Hz
    // would fold back into an audible tone.
    synth.change(0, 30000);
    std::vector<float> samples(2000);
    synth.render(samples.data(), 2000);
    EXPECT_EQ(sounding_span(samples).first, -1);

    TestMachine t;
    t.run([] { platform::sound(2'000'000); });  // a divisor of 0 counts 65536
    // 1193182 / 2000000 is below 1, so the divisor comes out as 0, and the timer chip takes that
    // as 65536: about 18.2 Hz.
    EXPECT_NEAR(t.machine.speaker.frequency(), 1193182.0 / 65536, 1e-9);
    t.run([] { platform::sound(0); });
    // sound(0) shuts the speaker off, which shows as a frequency of 0 and not as the last tone.
    EXPECT_EQ(t.machine.speaker.frequency(), 0.0);
}

// begin_delay takes a length and the present time and returns when the delay ends, counted from
// the previous deadline. Small delays in waking thus do not add up, while a long stall is not made
// up for by a burst of short frames.
TEST(RealClock, DelaysEndAtThePreviousDeadlinePlusTheirLength) {
    platform::DeadlineClock clock;
    // Times are in nanoseconds: a 40 ms frame that begins at one second.
    const std::int64_t start = clock.begin_delay(40'000'000, 1'000'000'000);
    EXPECT_EQ(start, 1'040'000'000) << "the first delay starts from the present";
    // The thread wakes up to 3 ms late and works a little: the deadlines do not move.
    std::int64_t deadline = start;
    for (int frame = 1; frame <= 100; ++frame) {
        // Between 0 and 3 ms late, in steps of half a millisecond.
        const std::int64_t woke = deadline + frame % 7 * 500'000;
        EXPECT_EQ(clock.stamp(woke), deadline) << "a tone is stamped with the game clock";
        deadline = clock.begin_delay(40'000'000, woke);
        ASSERT_EQ(deadline, start + frame * 40'000'000LL) << "frame " << frame;
    }
    // Fallen behind by more than a late wake-up: the deadlines start again from the present.
    const std::int64_t late = deadline + platform::DeadlineClock::greatest_lag + 1;
    // One nanosecond beyond the lag allowed, so the old deadline no longer serves as the game's
    // time and the present takes its place.
    EXPECT_EQ(clock.stamp(late), late);
    EXPECT_EQ(clock.begin_delay(100'000, late), late + 100'000);
    const std::int64_t restarts = clock.restarts();
    // 50'000 ns late is within the lag again: the deadline follows from the last one, late +
    // 100'000, and the count of restarts stays as it was.
    EXPECT_EQ(clock.begin_delay(100'000, late + 100'000 + 50'000), late + 200'000);
    EXPECT_EQ(clock.restarts(), restarts);
}

// A new rate applies from the moment it is set, and the game time reached by then is kept. Without
// that anchor a change of rate would shift past time too, and the game's clock would jump.
TEST(RealClock, ThePaceChangesWithoutAJumpAndMapsBothWays) {
    platform::GamePace pace;
    EXPECT_EQ(pace.game_time(5'000'000), 5'000'000);
    pace.set_rate(0.99, 10'000'000);
    EXPECT_EQ(pace.game_time(10'000'000), 10'000'000);
    // 100 ms at 0.99 add 99 ms to the 10 ms already reached.
    EXPECT_EQ(pace.game_time(110'000'000), 109'000'000);
    pace.set_rate(1.02, 110'000'000);
    EXPECT_EQ(pace.game_time(110'000'000), 109'000'000);
    // 50 ms at 1.02 add 51 ms to 109 ms.
    EXPECT_EQ(pace.game_time(160'000'000), 160'000'000);
    // The times begin at the last change of rate, so the way there and back uses the rate now in
    // force. Rounding may cost up to 2 ns.
    for (const std::int64_t game : {109'000'000LL, 150'000'000LL, 4'000'000'000LL})
        EXPECT_LE(std::abs(pace.game_time(pace.clock_time(game)) - game), 2) << game;
}

// A minute of play against a sound device whose clock runs off the computer's: the game
// wakes late at random, sounds a tone every other frame, and the device takes 480 samples a
// callback at its own pace.
struct DeviceRun {
    // What the device played, callback after callback, as one stretch of sound.
    std::vector<float> samples;
    std::vector<std::int64_t> latencies;
    // How often the game's deadlines had to start again from the present; 0 means it kept up.
    std::int64_t restarts = 0;
    // The pace after the last frame, which should have settled at the device's speed.
    double final_rate = 0;
};

// Simulates game and device on one thread in computed time, so a minute runs quickly and gives the
// same result each time. Two events compete, the next callback and the game's next wake-up, and
// the earlier one is handled. The game stamps its tones in game time; the output places them in
// samples and steers `pace`, which in turn moves the game's wake-ups.
DeviceRun play_against_device(double device_speed, double seconds,
                              int frames = platform::Audio::frames_per_callback) {
    platform::GamePace pace;
    platform::DeadlineClock clock;
    platform::SpeakerOutput output(pace);
    output.measure_latency();
    DeviceRun run;
    // In nanoseconds of the computer's clock. 480 samples at 48000 a second last 10 ms; a device
    // at speed 0.99 takes about 10.1 ms.
    const double callback_period =
        frames * 1e9 / platform::SpeakerOutput::sample_rate / device_speed;
    std::vector<float> block(frames);
    // A fixed seed makes the random delays the same in each run, so a failure can be repeated.
    std::uint32_t noise = 12345;
    double next_callback = 0;
    std::int64_t wake = 1'000'000;
    std::int64_t deadline = clock.begin_delay(40'000'000, pace.game_time(wake));
    bool sounding = false;
    // 25 frames of 40 ms make a second. `frame` advances with the game and not with callbacks,
    // which is why the loop has no step of its own.
    for (int frame = 0; frame < seconds * 25;) {
        noise = noise * 1664525u + 1013904223u;
        // The low bits of such a generator repeat in short cycles, so they are shifted out.
        const std::int64_t jitter = (noise >> 8) % 2'500'000;  // a late wake-up, up to 2.5 ms
        // The deadline is in game time and has to be turned into the computer's time before it can
        // be compared with the callback.
        const std::int64_t game_wake = pace.clock_time(deadline) + jitter;
        if (next_callback < static_cast<double>(game_wake)) {
            // The callback is reported up to 0.6 ms late, but next_callback advances from the
            // exact time, so the lateness does not build up into a slower device.
            const auto now = static_cast<std::int64_t>(next_callback) + jitter / 4;
            output.fill(block.data(), frames, now);
            run.samples.insert(run.samples.end(), block.begin(), block.end());
            next_callback += callback_period;
            continue;
        }
        // 40 ms of tone and 40 ms of silence in turn, so a tone starts every 80 ms.
        sounding = !sounding;
        output.change(clock.stamp(pace.game_time(game_wake)), sounding ? 1000 : 0, game_wake);
        // 0.3 ms of work passes between waking and the next delay; the deadline must absorb this
        // as well.
        deadline = clock.begin_delay(40'000'000, pace.game_time(game_wake + 300'000));
        ++frame;
    }
    run.latencies = output.latencies();
    run.restarts = clock.restarts();
    run.final_rate = pace.rate();
    return run;
}

// Where each tone starts after silence: the first sample clearly sounding.
std::vector<std::int64_t> onsets(const std::vector<float>& samples) {
    std::vector<std::int64_t> found;
    std::int64_t quiet = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 0.05f) {
            // The wave crosses zero within a tone, so a few quiet samples do not count as silence.
            // More than 480, a hundredth of a second, are needed; the real pauses have 1920.
            if (quiet > 480) found.push_back(static_cast<std::int64_t>(i));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return found;
}

// 60 seconds hold 1500 frames and so about 750 tones. The distance between tones is exact even
// when the device is up to 2.5 percent slow, because the game's pace is bent to the device instead
// of samples being dropped or added.
TEST(RealSpeaker, FrameLengthsAreExactToTheSampleAndTheSoundKeepsUpWithAnyDevice) {
    for (const double device_speed : {1.0, 0.99, 1.01, 1.0 / 1.025}) {
        const DeviceRun run = play_against_device(device_speed, 60);
        const std::vector<std::int64_t> starts = onsets(run.samples);
        ASSERT_GT(starts.size(), 700u) << "device speed " << device_speed;
        EXPECT_EQ(run.restarts, 0) << "the game fell behind its deadlines";
        // Two frames of 40 ms at 48000 samples a second: 2 x 1920 = 3840 from one tone to the
        // next.
        for (std::size_t i = 1; i < starts.size(); ++i)
            ASSERT_EQ(starts[i] - starts[i - 1], 2 * 1920)
                << "device speed " << device_speed << ", tone " << i;
        EXPECT_NEAR(run.final_rate, device_speed, 0.002) << "device speed " << device_speed;
        std::vector<std::int64_t> latencies = run.latencies;
        ASSERT_FALSE(latencies.empty());
        std::sort(latencies.begin(), latencies.end());
        // The 99th percentile may reach 30 ms and the single worst value 40 ms, so a rare late
        // change is allowed but not a growing backlog.
        EXPECT_LT(latencies[latencies.size() * 99 / 100], 30'000'000)
            << "device speed " << device_speed;
        EXPECT_LT(latencies.back(), 40'000'000) << "device speed " << device_speed;
    }
}

// Runs the same simulation with larger blocks. Latency is left unchecked here; the spacing of the
// tones, the deadlines and the final pace must hold as before.
TEST(RealSpeaker, TheHiddenWindowsLongerCallbacksKeepFrameLengthsExact) {
    for (const double device_speed : {1.0, 0.99, 1.01}) {
        const DeviceRun run =
            play_against_device(device_speed, 60, platform::Audio::frames_per_unwatched_callback);
        const std::vector<std::int64_t> starts = onsets(run.samples);
        ASSERT_GT(starts.size(), 700u) << "device speed " << device_speed;
        EXPECT_EQ(run.restarts, 0) << "the game fell behind its deadlines";
        for (std::size_t i = 1; i < starts.size(); ++i)
            ASSERT_EQ(starts[i] - starts[i - 1], 2 * 1920)
                << "device speed " << device_speed << ", tone " << i;
        EXPECT_NEAR(run.final_rate, device_speed, 0.002) << "device speed " << device_speed;
    }
}

// The expected bytes come from the keyboard's own functions, so this test fixes which key a button
// stands for and leaves the bytes themselves to the keyboard test.
TEST(RealGamepad, ThePadGivesTheKeyboardsBytes) {
    platform::GamepadInput pad;
    struct Case {
        SDL_GameControllerButton button;
        SDL_Scancode key;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_SCANCODE_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_SCANCODE_RIGHT},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_SCANCODE_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_SCANCODE_DOWN},
        {SDL_CONTROLLER_BUTTON_A, SDL_SCANCODE_SPACE},
        {SDL_CONTROLLER_BUTTON_B, SDL_SCANCODE_RETURN},
        {SDL_CONTROLLER_BUTTON_X, SDL_SCANCODE_Z},
        {SDL_CONTROLLER_BUTTON_Y, SDL_SCANCODE_LCTRL},
        {SDL_CONTROLLER_BUTTON_START, SDL_SCANCODE_ESCAPE},
        {SDL_CONTROLLER_BUTTON_BACK, SDL_SCANCODE_F1},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_SCANCODE_N},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_SCANCODE_Y},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_SCANCODE_F2},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_SCANCODE_F3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pad.button(c.button, true),
                  platform::set1_bytes(platform::key_usage(c.key), true))
            << SDL_GameControllerGetStringForButton(c.button);
        // A second press without a release in between gives nothing, as with a key's repeats.
        EXPECT_EQ(pad.button(c.button, true), Bytes{}) << "held already";
        EXPECT_EQ(pad.button(c.button, false),
                  platform::set1_bytes(platform::key_usage(c.key), false))
            << SDL_GameControllerGetStringForButton(c.button);
    }
    EXPECT_EQ(pad.button(SDL_CONTROLLER_BUTTON_PADDLE1, true), Bytes{});
    EXPECT_EQ(pad.button(SDL_CONTROLLER_BUTTON_GUIDE, true), Bytes{}) << "the desktop's button";
}

// A trigger resting near one single threshold would press and release F5 over and over. Two
// thresholds prevent it: from rest 12000 is too little to press, after a pull it is too much to
// release.
TEST(RealGamepad, TheLeftTriggerIsF5WithoutChatter) {
    platform::GamepadInput pad;
    const Bytes f5_down{0x3F}, f5_up{0xBF};
    struct Step {
        SDL_GameControllerAxis axis;
        std::int16_t value;
        Bytes expected;
    };
    // The steps share one pad and must stay in this order, since the answer to a value depends on
    // the step before.
    const Step steps[] = {
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 12000, {}},       // not half way
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000, f5_down},  // pulled
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {}},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 12000, {}},  // not yet let go: no chatter
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 5000, f5_up},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, {}},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, {}},  // the right trigger does nothing
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, f5_down},
    };
    for (const Step& step : steps)
        EXPECT_EQ(pad.axis(step.axis, step.value), step.expected)
            << SDL_GameControllerGetStringForAxis(step.axis) << " at " << step.value;
    EXPECT_EQ(pad.release_all(), f5_up) << "unplugged with the trigger pulled";
}

// An arrow is held as long as the stick or the d-pad holds it, so the two together still give one
// press and one release.
TEST(RealGamepad, TheStickIsTheArrowsWithoutChatterAndSharesThemWithTheDpad) {
    platform::GamepadInput pad;
    const Bytes left_down{0xE0, 0x4B}, left_up{0xE0, 0xCB}, right_down{0xE0, 0x4D},
        right_up{0xE0, 0xCD};
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -12000), Bytes{}) << "not half way";
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -20000), left_down);
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -12000), Bytes{}) << "chatter";
    EXPECT_EQ(pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), Bytes{}) << "held by the stick";
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0), Bytes{}) << "still held by the d-pad";
    EXPECT_EQ(pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false), left_up);
    // The lowest 16-bit value has no positive counterpart in 16 bits, so it is worth testing apart
    // from -20000.
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768), left_down);
    Bytes across = left_up;
    across.insert(across.end(), right_down.begin(), right_down.end());
    // Crossing over in one event gives four bytes, LEFT's release first.
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767), across) << "from left to right";
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767), (Bytes{0xE0, 0x50}));
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767), Bytes{}) << "the right stick";
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    Bytes released = pad.release_all();
    std::sort(released.begin(), released.end());
    // RIGHT and DOWN from the stick and SPACE from button A are let go; the two 0xE0 are the
    // arrows' prefixes.
    EXPECT_EQ(released, (Bytes{0xB9, 0xCD, 0xD0, 0xE0, 0xE0}));
    EXPECT_EQ(pad.release_all(), Bytes{});
    // The same value as before the release presses RIGHT again, so the stick's remembered position
    // was cleared too.
    EXPECT_EQ(pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767), right_down) << "after unplugging";
    (void)right_up;
}

// The game in a window on SDL's dummy drivers; keys go through SDL's own event queue.
class RealGame : public ::testing::Test {
  protected:
    // SDL reads these variables when its video and audio start, so they have to be set before
    // run_real_game. The final 1 replaces a value that is already there.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_F(RealGame, TheSpineRunsAndEndsOnAQuitEvent) {
    ScratchDirectory dir;
    // The working directory belongs to the whole process, so it is put back after the run, ahead
    // of the other tests.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());  // where the game keeps its files
    // At the speed 10 the intro lasts a fifth of a second.
    write_file(dir.path() / "speed.spa", Bytes(10, '-'));
    RealGameOptions options;
    options.data_directory = data_directory;
    std::thread player;
    options.started = [&](std::uint32_t window) {
        // The keys come from a second thread so that `started` can return while the player is
        // still sleeping.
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
    // The thread has to be joined before `player` goes out of scope, or its destructor would end
    // the whole test program.
    player.join();
    std::filesystem::current_path(before);
    EXPECT_GE(game.alienwave, 48) << "the outer loop never started a game";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
        << "the quit event did not end the program at once";
}

// 75 and 28 are 0x4B and 0x1C, the codes of LEFT and ENTER without their 0xE0 prefix, so grey and
// keypad keys share an entry with their twins.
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
        // LEFT was not let go, so its entry must still be set after ENTER has come and gone; 43
        // would mean that it was lost.
        platform::exit(game.keybuffer[75] ? 42 : 43);
    };
    std::thread player;
    options.started = [&](std::uint32_t window) {
        player = std::thread([window] {
            push_key(SDL_SCANCODE_LEFT, true, window);
            push_key(SDL_SCANCODE_KP_ENTER, true, window);
            // Keeps ENTER down long enough for the game's second loop to see it before the release
            // arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            push_key(SDL_SCANCODE_KP_ENTER, false, window);
        });
    };
    {
        // The loops above would spin for ever if a key got lost. The inner scope ends the watch as
        // soon as the run is over.
        const Watchdog watchdog(std::chrono::seconds(10));
        EXPECT_EQ(run_real_game(options), 42);
    }
    player.join();
}

// A program that waits for each key in turn: 42 once it saw the last.
std::function<void()> wait_for(std::vector<int> scan_codes) {
    // The list is moved into the returned function, which runs after this one has returned.
    return [scan_codes = std::move(scan_codes)] {
        setkeyhandler();
        for (const int scan_code : scan_codes) {
            while (!key_down(scan_code)) {
            }
        }
        platform::exit(42);
    };
}

TEST_F(RealGame, ATapWithinOneEventBatchIsStillSeen) {
    RealGameOptions options;
    // 57 is 0x39, the space bar.
    options.program = wait_for({57});
    options.started = [](std::uint32_t window) {
        // Press and release are queued back to back, with no pause in which the game could look at
        // its table.
        push_key(SDL_SCANCODE_SPACE, true, window);
        push_key(SDL_SCANCODE_SPACE, false, window);
    };
    const Watchdog watchdog(std::chrono::seconds(10));
    EXPECT_EQ(run_real_game(options), 42) << "the press was lost behind its release";
}

// A pad of SDL's own, plugged in, with every button and axis; nullptr when SDL has none.
SDL_Joystick* plug_in_virtual_pad() {
    // The dummy driver's window never has the focus, without which pads are not heard.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Starts zeroed, so the fields not set below, callbacks among them, are empty.
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // The result is a device index, negative on failure. The joystick has to be opened before its
    // buttons and axes can be set.
    const int index = SDL_JoystickAttachVirtualEx(&pad);
    return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

TEST_F(RealGame, AGamepadPluggedInWhileTheGameRunsPressesItsKeys) {
    RealGameOptions options;
    // ENTER from the pad's B, then the grey LEFT from its stick.
    options.program = wait_for({28, 75});
    std::thread player;
    options.started = [&](std::uint32_t) {
        SDL_Joystick* joystick = plug_in_virtual_pad();
        // A failed assertion leaves just this lambda: the run goes on and `player` is not started,
        // hence the joinable check at the end.
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        player = std::thread([joystick] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // plugged in
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // wait_for looks for ENTER first and for LEFT after it, so B has been pressed and let
            // go before the stick moves.
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 0);
            // -30000 is well past half way to the left and so presses LEFT, scan code 75.
            SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
        });
    };
    {
        const Watchdog watchdog(std::chrono::seconds(10));
        EXPECT_EQ(run_real_game(options), 42) << "the pad's keys did not reach the game";
    }
    if (player.joinable()) player.join();
}

TEST_F(RealGame, AReplaysViewerKeepsThePadsPressesFromTheGame) {
    RealGameOptions options;
    options.viewer_key = [](SDL_Scancode) { return true; };  // a replay: the viewer's keys
    options.program = [] {
        setkeyhandler();
        for (int frame = 0; frame < 20; ++frame) {  // 0.8 s, the pad pressed from 0.2 s on
            // Button B would show up as ENTER, scan code 28. Leaving with 43 at once tells a
            // leaked press from a quiet run, which ends with 42.
            if (key_down(28)) platform::exit(43);
            viive(400);
        }
        platform::exit(42);
    };
    std::thread player;
    options.started = [&](std::uint32_t) {
        SDL_Joystick* joystick = plug_in_virtual_pad();
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        player = std::thread([joystick] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
        });
    };
    {
        const Watchdog watchdog(std::chrono::seconds(10));
        EXPECT_EQ(run_real_game(options), 42) << "the pad's ENTER reached a replayed game";
    }
    if (player.joinable()) player.join();
}

// viive counts in tenths of a millisecond: two tones of 0.1 s with 2.7 s of silence between them,
// long enough for the device to go to rest.
TEST_F(RealGame, TheSoundDeviceRestsInALongSilenceAndWakesForTheNextTone) {
    RealGameOptions options;
    options.program = [] {
        platform::sound(440);
        viive(1000);
        platform::sound(0);
        viive(27000);  // the device rests after two seconds of silence
        platform::sound(880);
        viive(1000);
        platform::sound(0);
        // 0.2 s more, so that the last change can reach the device before the program ends.
        viive(2000);
        platform::exit(42);
    };
    std::vector<std::int64_t> latencies;
    options.sound_latencies = &latencies;
    {
        const Watchdog watchdog(std::chrono::seconds(15));
        EXPECT_EQ(run_real_game(options), 42);
    }
    // One latency for each call of sound: 440, 0, 880 and 0. A change lost while the device was
    // waking would leave fewer.
    EXPECT_EQ(latencies.size(), 4u) << "a tone never reached the sound device";
}

// With both display variables and the driver's choice taken away, SDL finds no screen to open a
// window on.
TEST(RealDisplay, WithoutADisplayTheGameSaysSoAndEnds) {
    const EnvironmentSetting no_display("DISPLAY", nullptr),
        no_wayland_display("WAYLAND_DISPLAY", nullptr), no_driver("SDL_VIDEODRIVER", nullptr);
    RealGameOptions options;
    // Status 7 would show that the program ran; the expected 1 means the run ended before it.
    options.program = [] { platform::exit(7); };
    testing::internal::CaptureStderr();
    const int status = run_real_game(options);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("korvanex: no display: "), std::string::npos) << said;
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
        // `then` is copied into both lambdas, as the parameter is a reference to something that
        // may be gone when the window opens.
        options.started = [this, then](std::uint32_t window) {
            player = std::thread([this, window, then] {
                // Rows 0 to 4 press DOWN and row 5 presses SPACE. With 60 ms down and 20 ms up,
                // the six keys take about half a second.
                for (int row = 0; row <= 5; ++row) {
                    const SDL_Scancode key = row < 5 ? SDL_SCANCODE_DOWN : SDL_SCANCODE_SPACE;
                    push_key(key, true, window);
                    std::this_thread::sleep_for(std::chrono::milliseconds(60));
                    push_key(key, false, window);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                then(window);
                // Waits up to 1000 x 10 ms and stops early once run has seen the game end.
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
        // Must come before the join: the player's thread waits for this flag and would otherwise
        // sleep out its ten seconds.
        ended.store(true);
        player.join();
        return {status, took};
    }

    std::thread player;
    // Written by the test's thread and read by the player's, hence atomic.
    std::atomic<bool> ended{false};
};

TEST_F(RealGameExit, ExitShowsItsLineUntilAKeyAndEndsWithStatusOne) {
    const RealGameOptions options = menu_until_exit([](std::uint32_t window) {
        // Leaves time in which a program that does not wait for a key would end by itself.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        push_key(SDL_SCANCODE_Q, true, window);
    });
    testing::internal::CaptureStdout();
    const auto [status, took] = run(options);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    // Nothing but the closing line may be printed, so a stray message fails the test as well.
    EXPECT_EQ(printed, std::string(closing_banner) + "\n");
    EXPECT_EQ(game.installed, 0);
    // The keys take 6 x 80 = 480 ms and the pause 400 ms, so Q comes after about 880 ms; an
    // earlier end means that the program left without it.
    EXPECT_GE(took, std::chrono::milliseconds(800)) << "the program did not wait for the key";
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST_F(RealGameExit, ClosingTheWindowAtExitsLineEndsTheProgram) {
    const RealGameOptions options = menu_until_exit([](std::uint32_t) {
        // Gives the game time to act on SPACE, so that the quit event meets the closing line and
        // not the menu.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        push_quit();
    });
    testing::internal::CaptureStdout();
    const auto [status, took] = run(options);
    // The text is not needed, but the capture has to be ended.
    testing::internal::GetCapturedStdout();
    // Status 0 tells the closed window apart from a key at the closing line, which gives 1.
    EXPECT_EQ(status, 0) << "closing the window ends the game as it always does";
    EXPECT_EQ(game.installed, 0) << "the closing line was not reached";
    EXPECT_LT(took, std::chrono::seconds(10));
}

}  // namespace
