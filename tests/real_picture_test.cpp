// The window's picture: where it goes, how it is scaled and coloured, who draws it, and its
// screenshots.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <utility>
#include <vector>

#include "busy_picture.h"
#include "platform/host/crisp_scaler.h"
#include "platform/host/picture_layout.h"
#include "platform/palettes.h"
#include "platform/screen.h"
#include "platform/sdl/colour_picture.h"
#include "platform/sdl/graphics_choice.h"
#include "platform/sdl/screenshot.h"
#include "png_reading.h"
#include "test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The 320 x 200 picture is shown at 4:3, so the limiting side of the window sets the size and the
// rest is split evenly into bars. At 1920 x 1080 the height limits: 1080 * 4 / 3 = 1440 across,
// leaving (1920 - 1440) / 2 = 240 on each side.
TEST(RealPicture, OutputRectangleIsTheLargestCentredFourByThree) {
    struct Case {
        int width, height;
        platform::Rectangle place;
        // The larger of the two enlargements, rounded up to a whole number. For 960 x 720 they are
        // 960 / 320 = 3 and 720 / 200 = 3.6, so 4. A window of no size still gives 1, which keeps
        // the scale usable as a divisor.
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

// At 4:3 a pixel of the 320 x 200 picture is 5 wide to 6 high, so a multiple of a across and d
// down is judged by how far 6a is from 5d. In the square window 3 x 4 is off by 2, but 3 x 5 by 7,
// so height that would stretch the picture is left as bars.
TEST(RealPicture, IntegerScalingTakesWholeMultiplesNearestToFourByThree) {
    const std::pair<std::pair<int, int>, platform::Rectangle> cases[] = {
        {{960, 720}, {0, 60, 960, 600}},        // 3 x 3 a pixel
        {{1600, 1200}, {0, 0, 1600, 1200}},     // 5 x 6: exactly 4:3
        {{1920, 1080}, {320, 40, 1280, 1000}},  // 4 x 5, wide
        {{3840, 2160}, {640, 80, 2560, 2000}},  // 8 x 10
        {{1000, 1000}, {20, 100, 960, 800}},    // square: 3 x 4, never 3 x 5
        {{500, 1000}, {90, 400, 320, 200}},     // tall: 1 x 1, never 1 x 5
        {{960, 2000}, {0, 600, 960, 800}},      // tall: 3 x 4
        {{2000, 700}, {520, 50, 960, 600}},     // very wide: 3 x 3
        {{320, 240}, {0, 20, 320, 200}},        // the smallest window
        {{320, 200}, {0, 0, 320, 200}},
        {{300, 240}, {0, 0, 0, 0}},  // smaller than the picture: nothing
        {{320, 199}, {0, 0, 0, 0}},
    };
    for (const auto& [size, place] : cases) {
        const platform::Rectangle got =
            platform::integer_rectangle(size.first, size.second, 320, 200);
        EXPECT_EQ(got, place) << size.first << " x " << size.second;
        // A window smaller than the picture gets an empty rectangle, which has no proportions to
        // check.
        if (got.width == 0) continue;
        // The promise: whole multiples, as near 4:3 as whole multiples of that height allow.
        const int across = got.width / 320;
        const int down = got.height / 200;
        // Neither remainder can be negative, so a sum of zero means that both are zero.
        EXPECT_EQ(got.width % 320 + got.height % 200, 0) << size.first << " x " << size.second;
        // The bound of 3 is reached by 3 x 3, where 18 - 15 = 3; the 4 x 5 of a 1920 x 1080 window
        // is off by only 1.
        EXPECT_LE(std::abs(across * 6 - down * 5), 3) << size.first << " x " << size.second;
    }
    // The text screen's 640 x 400 in a 1920 x 1080 window: 2 x 2.
    EXPECT_EQ(platform::integer_rectangle(1920, 1080, 640, 400),
              (platform::Rectangle{320, 140, 1280, 800}));
    // Whole multiples are plain copies of each pixel.
    const std::vector<std::uint32_t> picture = {0xFF000001, 0xFF000002, 0xFF000003,
                                                0xFF000004, 0xFF000005, 0xFF000006};
    std::vector<std::uint32_t> out(3 * 5 * 2 * 6);
    // The final 15 is the distance between output rows, counted in pixels. Going from 3 x 2 to 15
    // x 12 makes each pixel a block of 5 x 6, so output (7, 8) must be picture[8 / 6 * 3 + 7 / 5],
    // which is picture[4], with no blending at the edges.
    platform::CrispScaler().scale(picture.data(), 3, 2, out.data(), 15, 12, 15);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ(out[static_cast<std::size_t>(y * 15 + x)],
                      picture[static_cast<std::size_t>(y / 6 * 3 + x / 5)])
                << x << ", " << y;
}

TEST(RealPicture, AScreenshotIsTheScreenThreeTimesAtFourByThreeInAPngOfItsOwn) {
    ScratchDirectory dir;
    platform::ColourPicture screen{320, 200, std::vector<std::uint32_t>(320 * 200, 0xFF102030)};
    // One white corner in an even field shows that the enlarged picture isn't flipped or shifted.
    screen.pixels[0] = 0xFFFFFFFF;
    const platform::ColourPicture shot = platform::screenshot_of(screen);
    ASSERT_EQ(shot.width, 960);
    ASSERT_EQ(shot.height, 720);
    EXPECT_EQ(shot.pixels[0], 0xFFFFFFFF);
    EXPECT_EQ(shot.pixels[static_cast<std::size_t>(719 * 960 + 959)], 0xFF102030u);
    std::tm moment{};
    // tm_year counts from 1900 and tm_mon from 0, so the file name shows a month one higher than
    // the number set here. A tm_isdst of -1 leaves it to mktime to find out whether summer time
    // applies; a wrong fixed value could move the hour in the name.
    moment.tm_year = 126, moment.tm_mon = 11, moment.tm_mday = 18, moment.tm_hour = 20;
    moment.tm_min = 5, moment.tm_sec = 9, moment.tm_isdst = -1;
    const std::time_t when = std::mktime(&moment);
    const auto first = platform::save_screenshot(screen, dir.path(), when);
    // Saving twice with the same time must not overwrite the first file: the second gets "-2"
    // before its extension.
    const auto second = platform::save_screenshot(screen, dir.path(), when);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), "korvanex-20261218-200509.png");
    EXPECT_EQ(second->filename(), "korvanex-20261218-200509-2.png") << "the same second";
    const ReadPng png = read_png(*first);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 960);
    EXPECT_EQ(png.height, 720);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB) << "true colour, without transparency";
    // save_screenshot is given the small screen and enlarges it itself, so the file must match
    // what screenshot_of returned, pixel for pixel.
    EXPECT_EQ(argb_pixels(png), shot.pixels);
    // A missing directory is reported by an empty result; it isn't created, and nothing is thrown.
    EXPECT_FALSE(platform::save_screenshot(screen, dir.path() / "missing", when));
}

TEST(RealPicture, TheKeptColoursFollowEveryChangeOfPixelsPaletteAndMode) {
    platform::Picture picture;
    picture.mode = platform::ScreenMode::play;
    picture.palette = platform::play_palette();
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint8_t>(i * 7);
    platform::ColourPictureCache cache;
    // Converts the picture afresh and compares that with what the cache kept. The cache lives
    // through all the steps, so each call tests the change made since the call before. The pixels
    // are compared inside EXPECT_TRUE so that a failure doesn't print whole pictures.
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
    // The colour altered is one that pixel 0 uses, so the change is sure to show. No pixel index
    // changes, so a cache that compared only the indices would keep the old colour.
    picture.palette[picture.pixels[0]].red ^= 0x3F;
    same("a colour");
    picture.mode = platform::ScreenMode::menu;
    for (auto& pixel : picture.pixels)
        pixel &= 0x0F;
    picture.palette = platform::menu_palette();
    same("the menu screen");
    picture.mode = platform::ScreenMode::text;
    picture.text[0] = 'A';
    same("text mode");
    // The pixels and palette are the same as when the menu was last shown; only the mode differs.
    // The cache must notice that its kept picture is now the text screen.
    picture.mode = platform::ScreenMode::menu;
    same("back from text mode");
}

// The six bits move up by two, and their top two bits fill the gap: 42 gives 42 * 4 + 42 / 16 =
// 168 + 2 = 170. Multiplying by 4 alone would stop at 252 and never reach full white.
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
    // Reads one colour channel of the picture enlarged k times without ever building it: dividing
    // the enlarged coordinates by k leads back to the source pixel.
    const auto channel = [&](int ex, int ey, int shift) {
        return static_cast<double>((in[static_cast<std::size_t>(ey / k * w + ex / k)] >> shift) &
                                   0xFF);
    };
    std::vector<std::uint32_t> out(static_cast<std::size_t>(out_w * out_h));
    for (int y = 0; y < out_h; ++y)
        for (int x = 0; x < out_w; ++x) {
            // Maps the centre of an output pixel into the enlarged picture. With h = 20, k = 4 and
            // out_h = 72, output row 3 lands at 3.5 * 80 / 72 - 0.5 = 3.39. That lies between
            // enlarged rows 3 and 4, which come from source rows 0 and 1, so this row is a seam
            // and blends the two.
            const double u = std::clamp((x + 0.5) * w * k / out_w - 0.5, 0.0, w * k - 1.0);
            const double v = std::clamp((y + 0.5) * h * k / out_h - 0.5, 0.0, h * k - 1.0);
            const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
            // At the right and bottom edges the neighbour is the last column or row itself, which
            // keeps the reads inside the picture.
            const int u1 = std::min(u0 + 1, w * k - 1), v1 = std::min(v0 + 1, h * k - 1);
            const double fu = u - u0, fv = v - v0;
            std::uint32_t pixel = 0xFF000000;
            for (int shift : {0, 8, 16}) {
                const double top = channel(u0, v0, shift) * (1 - fu) + channel(u1, v0, shift) * fu;
                const double bottom =
                    channel(u0, v1, shift) * (1 - fu) + channel(u1, v1, shift) * fu;
                // Each channel is blended and rounded by itself, then put back in its place; alpha
                // stays at the 0xFF set above.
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
    // The multiplication scatters the colours, so neighbouring pixels differ strongly and a
    // misplaced seam shows as a large error.
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = 0xFF000000 | static_cast<std::uint32_t>(i * 2654435761u & 0xFFFFFF);
    for (const auto& [out_w, out_h] : {std::pair{96, 72}, {100, 75}, {64, 48}, {45, 34}}) {
        platform::CrispScaler scaler;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(out_w * out_h));
        scaler.scale(picture.data(), w, h, out.data(), out_w, out_h, out_w);
        const auto expected = reference_scale(picture, w, h, out_w, out_h);
        // Each channel may differ by 2, which leaves the scaler free to round differently from the
        // doubles of the reference. Alpha isn't compared.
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
    // The last argument asks for only what changed since this scaler's previous call. That works
    // only if the output still holds the previous result, so the same scaler and buffer are used
    // throughout, after one full scaling.
    EXPECT_TRUE(kept.scale(picture.data(), w, h, window.data(), out_w, out_h, out_w, true).empty())
        << "nothing changed, nothing written";

    // The first and last rows are among the three, so the changed area must span the full height
    // although only one column changed. The XOR inverts the colour and leaves alpha alone.
    for (const int row : {0, 7, 19})
        picture[static_cast<std::size_t>(row * w + 5)] ^= 0x00FFFFFF;
    const auto area = kept.scale(picture.data(), w, h, window.data(), out_w, out_h, out_w, true);
    EXPECT_EQ(area.first_row, 0);
    EXPECT_EQ(area.end_row, out_h);
    // Source column 5 covers output columns 15 to 17, since 96 / 32 = 3. The area must include
    // them, with end_column one past the last, and yet be narrower than 9.
    EXPECT_LE(area.first_column, 5 * out_w / w);
    EXPECT_GE(area.end_column, 6 * out_w / w);
    EXPECT_LT(area.end_column - area.first_column, 3 * out_w / w) << "only column 5 changed";
    platform::CrispScaler fresh;
    std::vector<std::uint32_t> whole(out_w * out_h);
    fresh.scale(picture.data(), w, h, whole.data(), out_w, out_h, out_w);
    EXPECT_EQ(window, whole);

    // Changes at both ends of rows, and one in the middle of the picture.
    picture[static_cast<std::size_t>(10 * w)] ^= 0x00FFFFFF;
    picture[static_cast<std::size_t>(3 * w + w - 1)] ^= 0x00FFFFFF;
    picture[static_cast<std::size_t>(12 * w + 17)] ^= 0x00FFFFFF;
    // The rows changed now are 3, 10 and 12, so the area must leave out the top and bottom of the
    // window.
    const auto band = kept.scale(picture.data(), w, h, window.data(), out_w, out_h, out_w, true);
    EXPECT_GT(band.first_row, 0);
    EXPECT_LT(band.end_row, out_h);
    fresh.scale(picture.data(), w, h, whole.data(), out_w, out_h, out_w);
    EXPECT_EQ(window, whole);
    // Odd sizes, with seams blending two columns.
    for (const auto& [odd_w, odd_h] : {std::pair{100, 75}, {45, 34}}) {
        // The picture keeps the changes made for the previous size, so each size needs its own
        // scalers and a full first scaling.
        platform::CrispScaler odd_kept, odd_fresh;
        std::vector<std::uint32_t> odd_window(odd_w * odd_h), odd_whole(odd_w * odd_h);
        odd_kept.scale(picture.data(), w, h, odd_window.data(), odd_w, odd_h, odd_w);
        // 37 shares no factor with the 640 pixels, so the 40 steps hit 40 different pixels,
        // scattered over the rows.
        for (int i = 0; i < 40; ++i)
            picture[static_cast<std::size_t>(i * 37 % (w * h))] += 0x010203;
        odd_kept.scale(picture.data(), w, h, odd_window.data(), odd_w, odd_h, odd_w, true);
        odd_fresh.scale(picture.data(), w, h, odd_whole.data(), odd_w, odd_h, odd_w);
        EXPECT_EQ(odd_window, odd_whole) << odd_w << " x " << odd_h;
    }
}

// One scaler gets palette indices with a table of colours and updates its output in part; the
// other gets finished colours and draws everything each time. Both must agree exactly, also at 641
// x 401, where output pixels don't line up with source pixels.
TEST(RealScaler, ScalingPaletteIndicesGivesWhatScalingTheirColoursGives) {
    platform::Picture picture = busy_play_picture();
    for (const auto& [out_w, out_h] : {std::pair{960, 720}, {1000, 750}, {641, 401}}) {
        platform::CrispScaler indexed, coloured;
        std::vector<std::uint32_t> kept(static_cast<std::size_t>(out_w * out_h));
        std::vector<std::uint32_t> whole(kept.size());
        for (int step = 0; step < 4; ++step) {
            // A palette change alters pixels whose indices stayed the same, so the partial update
            // has to compare colours too. The table is therefore fetched again in every step.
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
        // The loop's last move_things came after its last scaling, so this call first catches up;
        // only then can the next one be expected to write nothing.
        indexed.scale(picture.pixels.data(), palette.data(), platform::screen_width,
                      platform::screen_height, kept.data(), out_w, out_h, out_w, true);
        EXPECT_TRUE(indexed
                        .scale(picture.pixels.data(), palette.data(), platform::screen_width,
                               platform::screen_height, kept.data(), out_w, out_h, out_w, true)
                        .empty());
        std::vector<std::uint32_t> again(320 * 240), fresh(again.size());
        // redraw is given no picture: it works from what the scaler kept from its last scale call,
        // here at a size that scaler hasn't drawn before.
        indexed.redraw(again.data(), 320, 240, 320);
        const platform::ColourPicture colours = platform::colour_picture(picture);
        platform::CrispScaler().scale(colours.pixels.data(), colours.width, colours.height,
                                      fresh.data(), 320, 240, 320);
        EXPECT_EQ(again, fresh) << "the redraw after " << out_w << " x " << out_h;
    }
}

TEST(RealScaler, TheWrittenBandsHoldEveryChangedPixelInFewRectangles) {
    platform::Picture picture = busy_play_picture();
    const int w = 960, h = 720;
    platform::CrispScaler scaler;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w * h));
    const auto palette = platform::screen_colours(picture);
    scaler.scale(picture.pixels.data(), palette.data(), 320, 200, out.data(), w, h, w);
    // Changes far apart: at the top, in the middle, at the bottom right.
    for (const int at : {5 * 320 + 10, 100 * 320 + 160, 199 * 320 + 319, 198 * 320 + 300})
        picture.pixels[static_cast<std::size_t>(at)] ^= 0x55;
    // The output before the update is kept to find out which pixels really changed, independently
    // of what the scaler reports.
    const std::vector<std::uint32_t> before = out;
    const auto area =
        scaler.scale(picture.pixels.data(), palette.data(), 320, 200, out.data(), w, h, w, true);
    // written_bands can be asked repeatedly about the same update, each time with a smaller limit
    // on the number of rectangles.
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
        // The four changed pixels lie in three places, as the two at the bottom right are close
        // together. With three bands or more, the total must be under a tenth of the single
        // enclosing area; with fewer, distant places have to share a band, so no such bound can
        // hold.
        if (most >= 3) {  // one band for each place changed
            EXPECT_LT(pixels * 10, whole) << most << " bands: " << pixels << " pixels";
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto i = static_cast<std::size_t>(y * w + x);
                // The check goes one way only: a changed pixel must lie in a band, but a band may
                // also cover unchanged ones.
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

// Only the exact lower-case words count. A different case, a trailing space or an unknown word
// falls back to automatic instead of failing, and so does a null pointer, which is what getenv
// returns for an unset variable.
TEST(GraphicsChoice, TheEnvironmentNamesTheCardOrTheProcessorOrNothing) {
    using platform::GraphicsChoice;
    const std::pair<const char*, GraphicsChoice> cases[] = {
        {nullptr, GraphicsChoice::automatic}, {"", GraphicsChoice::automatic},
        {"card", GraphicsChoice::card},       {"processor", GraphicsChoice::processor},
        {"Card", GraphicsChoice::automatic},  {"gpu", GraphicsChoice::automatic},
        {"card ", GraphicsChoice::automatic},
    };
    for (const auto& [value, choice] : cases)
        EXPECT_EQ(platform::parse_graphics_choice(value), choice) << (value ? value : "(unset)");
}

}  // namespace
