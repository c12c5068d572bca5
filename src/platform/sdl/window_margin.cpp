#include "platform/sdl/window_margin.h"

#include <algorithm>
#include <cmath>

#include "platform/fonts.h"

namespace platform {

namespace {

// The PC's own greys and a light red: black, dark grey, light grey, white, light red.
constexpr std::uint32_t background = 0xFF000000, track = 0xFF555555, text_colour = 0xFFAAAAAA,
                        mark_colour = 0xFFFFFFFF, warning_colour = 0xFFFF5555;
constexpr int glyph_width = 8, glyph_height = 16;
// The strip in units of its scale: the text's row, then the bar, with room around them.
constexpr int strip_units = 24, text_top = 2, bar_top = 20, bar_units = 2, side_units = 4;

struct Strip {
    std::vector<std::uint32_t>& pixels;
    int width, height;

    void fill(int x, int y, int w, int h, std::uint32_t colour) {
        for (int row = std::max(y, 0); row < std::min(y + h, height); ++row)
            for (int column = std::max(x, 0); column < std::min(x + w, width); ++column)
                pixels[static_cast<std::size_t>(row) * width + column] = colour;
    }

    // Text of `columns` glyphs at most from x, each glyph's pixel `scale` pixels square.
    void text(const std::string& characters, int x, int y, int scale, std::size_t columns) {
        for (std::size_t i = 0; i < std::min(characters.size(), columns); ++i) {
            const auto c = static_cast<unsigned char>(characters[i]);
            const int left = x + static_cast<int>(i) * glyph_width * scale;
            for (int gy = 0; gy < glyph_height; ++gy)
                for (int gx = 0; gx < glyph_width; ++gx)
                    if (font_8x16[c * glyph_height + gy] & (0x80 >> gx))
                        fill(left + gx * scale, y + gy * scale, scale, scale, text_colour);
        }
    }
};

}  // namespace

int margin_height(int output_height) {
    return strip_units * std::max(1, output_height / 360);
}

std::vector<std::uint32_t> margin_picture(const MarginContent& content, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(std::max(width, 0)) *
                                          static_cast<std::size_t>(std::max(height, 0)),
                                      background);
    if (width <= 0 || height <= 0) return pixels;
    Strip strip{pixels, width, height};
    const int scale = std::max(1, height / strip_units);
    const int side = side_units * scale;
    const int glyph = glyph_width * scale;
    const auto room = static_cast<std::size_t>(std::max(0, (width - 2 * side) / glyph));
    const std::size_t left_columns = std::min(content.left.size(), room);
    strip.text(content.left, side, text_top * scale, scale, left_columns);
    // The right text where the left leaves room for it, a glyph's width apart.
    const std::size_t right_room = room > left_columns + 1 ? room - left_columns - 1 : 0;
    const std::size_t right_columns = std::min(content.right.size(), right_room);
    strip.text(content.right.substr(content.right.size() - right_columns),
               width - side - static_cast<int>(right_columns) * glyph, text_top * scale, scale,
               right_columns);
    if (content.progress < 0) return pixels;
    const int bar_width = width - 2 * side;
    const int bar_y = bar_top * scale, bar_height = bar_units * scale;
    const auto at = [&](double along) {
        return side + static_cast<int>(std::lround(std::clamp(along, 0.0, 1.0) * bar_width));
    };
    strip.fill(side, bar_y, bar_width, bar_height, track);
    strip.fill(side, bar_y, at(content.progress) - side, bar_height, text_colour);
    // Marks stand a unit above and below the bar.
    const int mark_width = std::max(1, scale / 2);
    for (const double mark : content.marks)
        strip.fill(at(mark), bar_y - scale, mark_width, bar_height + 2 * scale, mark_colour);
    for (const double warning : content.warnings)
        strip.fill(at(warning), bar_y - scale, mark_width, bar_height + 2 * scale, warning_colour);
    return pixels;
}

}  // namespace platform
