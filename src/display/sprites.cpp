#include "display/sprites.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "display/frame_buffer.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "state/game_state.h"

namespace {
constexpr int end_mark = 255;  // ends the data of a picture or tune
constexpr int music_slot = 100;
}  // namespace

namespace {

// A picture at play's scale 2, made once and laid over the frame row by row: each row a run of
// ink and a mask of the pixels that stay (the transparent ones). It is remade whenever the
// entries it was made from change.
class ScaledPicture {
  public:
    static constexpr int widest = 15;

    void prepare(std::span<const std::uint8_t> entries, std::int32_t w, std::int32_t h) {
        const std::size_t count = static_cast<std::size_t>(w * h);
        if (w == w_ && h == h_ && std::equal(source_.begin(), source_.end(), entries.begin()))
            return;
        source_.assign(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count));
        w_ = w;
        h_ = h;
        const std::size_t width = static_cast<std::size_t>(2 * w);
        ink_.assign(width * static_cast<std::size_t>(2 * h), 0);
        keep_.assign(ink_.size(), 0);
        for (std::size_t p = 0; p < count; ++p) {
            const std::size_t r = p / static_cast<std::size_t>(w),
                              c = p % static_cast<std::size_t>(w);
            const bool clear = source_[p] == transparent;
            for (std::size_t dy = 0; dy < 2; ++dy)
                for (std::size_t dx = 0; dx < 2; ++dx) {
                    const std::size_t at = (2 * r + dy) * width + 2 * c + dx;
                    ink_[at] = clear ? 0 : source_[p];
                    keep_[at] = clear ? 0xFF : 0;
                }
        }
    }

    void lay_over(std::uint8_t* corner) const {
        const std::size_t width = static_cast<std::size_t>(2 * w_);
        const std::uint8_t* ink = ink_.data();
        const std::uint8_t* keep = keep_.data();
        for (std::int32_t r = 0; r < 2 * h_;
             ++r, corner += frame_buffer_width, ink += width, keep += width) {
            std::size_t i = 0;
            for (; i + 8 <= width; i += 8) {
                std::uint64_t pixels, mask, colours;
                std::memcpy(&pixels, corner + i, 8);
                std::memcpy(&mask, keep + i, 8);
                std::memcpy(&colours, ink + i, 8);
                pixels = (pixels & mask) | colours;
                std::memcpy(corner + i, &pixels, 8);
            }
            for (; i < width; ++i)
                corner[i] = static_cast<std::uint8_t>((corner[i] & keep[i]) | ink[i]);
        }
    }

  private:
    std::vector<std::uint8_t> source_;
    std::int32_t w_ = 0, h_ = 0;
    std::vector<std::uint8_t> ink_, keep_;
};

// The prepared picture of slot 1..7's entries, one a slot.
const ScaledPicture& scaled_picture(std::int32_t slot, std::int32_t w, std::int32_t h) {
    static std::array<ScaledPicture, 8> pictures;
    ScaledPicture& picture = pictures[static_cast<std::size_t>(slot)];
    picture.prepare(sprite_slot(slot), w, h);
    return picture;
}

// The usual case in play, a picture wholly on the screen, square after square straight into the
// frame buffer: the same pixels that a box a square gives. False when it is not that case.
bool draw_inside_frame(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       std::int32_t size, std::int32_t slot) {
    const std::span<const std::uint8_t> entries = sprite_slot(slot);
    if (size <= 0 || w <= 0 || h <= 0 || x < 0 || y < 0 ||
        std::int64_t{x} + std::int64_t{size} * w > frame_buffer_width ||
        std::int64_t{y} + std::int64_t{size} * h > frame_buffer_height ||
        std::int64_t{w} * h > static_cast<std::int64_t>(entries.size()))
        return false;
    std::uint8_t* corner = game.buf + y * frame_buffer_width + x;
    if (size == 2 && w <= ScaledPicture::widest && h <= ScaledPicture::widest) {
        scaled_picture(slot, w, h).lay_over(corner);
        return true;
    }
    const std::uint8_t* entry = entries.data();
    for (std::int32_t r = 0; r < h; ++r) {
        std::uint8_t* square = corner + r * size * frame_buffer_width;
        for (std::int32_t c = 0; c < w; ++c, ++entry, square += size) {
            if (*entry == transparent) continue;
            std::uint8_t* row = square;
            for (std::int32_t dy = 0; dy < size; ++dy, row += frame_buffer_width)
                std::memset(row, *entry, static_cast<std::size_t>(size));
        }
    }
    return true;
}

}  // namespace

std::span<std::uint8_t> sprite_slot(std::int32_t slot) {
    switch (static_cast<std::uint8_t>(slot)) {
        case 1:
            return game.sprite1;
        case 2:
            return game.sprite2;
        case 3:
            return game.sprite3;
        case 4:
            return game.sprite4;
        case 5:
            return game.sprite5;
        case 6:
            return game.sprite6;
        case 7:
            return game.sprite7;
        case music_slot:
            return {reinterpret_cast<std::uint8_t*>(game.musa.data()), game.musa.size()};
        default:
            return {};
    }
}

void sprite_read(const char* file_name, std::int32_t slot) {
    const std::span<std::uint8_t> entries = sprite_slot(slot);
    platform::DosFile file;
    file.open_data_file(file_name);
    // What lies past the slot's capacity changes nothing, so it is not read at all.
    for (std::uint8_t& entry : entries) {
        const int byte = file.get_until(end_mark);
        if (byte == platform::DosFile::end_of_data) break;
        entry = static_cast<std::uint8_t>(byte - 47);
    }
    file.close();
}

void sprite_do(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t slot,
               std::int32_t scale, std::int32_t target) {
    if (slot < 1 || slot > 7) return;
    const std::span<std::uint8_t> entries = sprite_slot(slot);
    const std::int32_t size = static_cast<std::int8_t>(scale);
    const bool onto_menu_screen = static_cast<std::uint8_t>(target) == 0;
    // A scale of 0 or below has no squares to draw, as a picture without rows or columns has
    // none: the loops below then run at most once an entry of the slot, whatever the arguments.
    if (size <= 0 || w <= 0 || h <= 0) return;
    if (!onto_menu_screen && draw_inside_frame(x, y, w, h, size, slot)) return;
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    std::size_t p = 0;
    for (std::int64_t ry = 0; ry < std::int64_t{size} * h; ry += size) {
        for (std::int64_t rx = 0; rx < std::int64_t{size} * w; rx += size, ++p) {
            if (p >= entries.size()) return;  // the picture is larger than its slot
            if (entries[p] == transparent) continue;
            const std::int64_t left64 = x + rx, top64 = y + ry;
            // Corners beyond the screen's integers are far off every screen.
            if (left64 + size - 1 > largest || top64 + size - 1 > largest) continue;
            const auto colour = static_cast<std::int8_t>(entries[p]);
            const auto left = static_cast<std::int32_t>(left64);
            const auto top = static_cast<std::int32_t>(top64);
            const std::int32_t right = left + (size - 1), bottom = top + (size - 1);
            if (onto_menu_screen)
                platform::GrFilledBox(left, top, right, bottom, colour);
            else
                piirra_boxi(left, top, right, bottom, colour);
        }
    }
}
