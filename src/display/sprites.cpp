#include "display/sprites.h"

#include <cstring>

#include "display/frame_buffer.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "shell/state.h"

namespace {
constexpr int end_mark = 255;
constexpr int music_slot = 100;
}  // namespace

namespace {

// The usual case in play, a picture wholly on the screen, square after square straight into the
// frame buffer: the same pixels that a box a square gives. False when it is not that case.
bool draw_inside_frame(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       std::int32_t size, std::span<const std::uint8_t> entries) {
    if (size <= 0 || w <= 0 || h <= 0 || x < 0 || y < 0 ||
        std::int64_t{x} + std::int64_t{size} * w > frame_buffer_width ||
        std::int64_t{y} + std::int64_t{size} * h > frame_buffer_height ||
        std::int64_t{w} * h > static_cast<std::int64_t>(entries.size()))
        return false;
    const std::uint8_t* entry = entries.data();
    for (std::int32_t r = 0; r < h; ++r) {
        std::uint8_t* square = game.buf + (y + r * size) * frame_buffer_width + x;
        for (std::int32_t c = 0; c < w; ++c, ++entry, square += size) {
            if (size == 2) {
                // Play's own scale: two pairs of bytes, kept as they were where the entry is
                // transparent. Without a branch: pictures mix the two at random.
                const auto keep = static_cast<std::uint16_t>(*entry == transparent ? 0xFFFF : 0);
                const auto ink = static_cast<std::uint16_t>((*entry * 0x0101) & ~keep);
                for (std::uint8_t* pair : {square, square + frame_buffer_width}) {
                    std::uint16_t pixels;
                    std::memcpy(&pixels, pair, sizeof pixels);
                    pixels = static_cast<std::uint16_t>((pixels & keep) | ink);
                    std::memcpy(pair, &pixels, sizeof pixels);
                }
                continue;
            }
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
    file.open_for_reading(file_name);
    std::size_t i = 0;
    for (int byte; (byte = file.get()) != platform::DosFile::end_of_data && byte != end_mark; ++i)
        if (i < entries.size()) entries[i] = static_cast<std::uint8_t>(byte - 47);
    file.close();
}

void sprite_do(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t slot,
               std::int32_t scale, std::int32_t target) {
    if (slot < 1 || slot > 7) return;
    const std::span<std::uint8_t> entries = sprite_slot(slot);
    const std::int32_t size = static_cast<std::int8_t>(scale);
    const bool onto_menu_screen = static_cast<std::uint8_t>(target) == 0;
    if (!onto_menu_screen && draw_inside_frame(x, y, w, h, size, entries)) return;
    // Counted in full integers, so that no size of picture or scale can make the loops wrap.
    std::size_t p = 0;
    for (std::int64_t ry = 0; ry < std::int64_t{size} * h; ry += size) {
        for (std::int64_t rx = 0; rx < std::int64_t{size} * w; rx += size, ++p) {
            if (p >= entries.size()) return;  // the picture is larger than its slot
            if (entries[p] == transparent) continue;
            const auto colour = static_cast<std::int8_t>(entries[p]);
            const auto left = static_cast<std::int32_t>(x + rx);
            const auto top = static_cast<std::int32_t>(y + ry);
            if (onto_menu_screen)
                platform::GrFilledBox(left, top, left + size - 1, top + size - 1, colour);
            else
                piirra_boxi(left, top, left + size - 1, top + size - 1, colour);
        }
    }
}
