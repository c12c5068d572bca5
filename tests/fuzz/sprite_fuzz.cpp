// The picture and tune loader with any file and slot, then a slot drawn with any arguments.
//
// Input: the slot read into (a byte), then x, y, w, h, the slot drawn, the scale and the target
// (32 bits each), then the file.

#include <algorithm>
#include <array>
#include <limits>

#include "display/frame_buffer.h"
#include "display/sprites.h"
#include "fuzz_support.h"
#include "state/game_state.h"

using fuzz::Bytes;

namespace {

// The entries a slot holds, by the byte its number is passed in.
std::size_t capacity(std::uint8_t slot) {
    if (slot == 1) return 225;
    if (slot >= 2 && slot <= 7) return 100;
    if (slot == 100) return 1000;
    return 0;
}

std::array<Bytes, 256> slots_now() {
    std::array<Bytes, 256> slots;
    for (int s = 0; s < 256; ++s) {
        const std::span<const std::uint8_t> entries = sprite_slot(s);
        slots[static_cast<std::size_t>(s)].assign(entries.begin(), entries.end());
    }
    return slots;
}

// The frame buffer is one run of 64,000 bytes: a box writes, row by row, the bytes from
// row * 320 + left to row * 320 + right that fall inside it.
void model_box(Bytes& frame, std::int64_t left, std::int64_t top, std::int64_t right,
               std::int64_t bottom, std::uint8_t colour) {
    for (std::int64_t row = top; row <= bottom; ++row) {
        const std::int64_t first = std::max<std::int64_t>(row * 320 + left, 0);
        const std::int64_t last = std::min<std::int64_t>(row * 320 + right, 63999);
        for (std::int64_t at = first; at <= last; ++at)
            frame[static_cast<std::size_t>(at)] = colour;
    }
}

// The picture's entries in reading order, each a size x size square; transparent entries
// leave the frame as it was, and so does a square whose corners lie beyond 32 bits (no screen
// reaches that far).
Bytes model_drawing(Bytes frame, const Bytes& entries, std::int64_t x, std::int64_t y,
                    std::int64_t w, std::int64_t h, std::int64_t size) {
    if (size <= 0 || w <= 0 || h <= 0) return frame;
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    std::size_t p = 0;
    for (std::int64_t r = 0; r < h; ++r)
        for (std::int64_t c = 0; c < w; ++c, ++p) {
            if (p >= entries.size()) return frame;
            const std::int64_t left = x + c * size, top = y + r * size;
            const std::int64_t right = left + size - 1, bottom = top + size - 1;
            if (entries[p] == transparent || right > largest || bottom > largest) continue;
            model_box(frame, left, top, right, bottom, entries[p]);
        }
    return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const auto read_slot = input.take<std::uint8_t>();
    const auto x = input.take<std::int32_t>(), y = input.take<std::int32_t>();
    const auto w = input.take<std::int32_t>(), h = input.take<std::int32_t>();
    const auto drawn_slot = input.take<std::int32_t>();
    const auto scale = input.take<std::int32_t>(), target = input.take<std::int32_t>();
    const std::int32_t square = static_cast<std::int8_t>(scale);
    fuzz::write_file("picture.dat", input.rest());

    std::array<Bytes, 256> before, after;
    Bytes frame, drawn;
    fuzz::run_program([&] {
        for (int s = 0; s < 256; ++s) {
            const std::span<std::uint8_t> entries = sprite_slot(s);
            for (std::size_t i = 0; i < entries.size(); ++i)
                entries[i] = static_cast<std::uint8_t>(s * 31 + i * 7);
        }
        before = slots_now();
        sprite_read("picture.dat", read_slot);
        after = slots_now();

        game.buf = platform::allocate_conventional(frame_buffer_size);
        for (std::size_t i = 0; i < frame_buffer_size; ++i)
            game.buf[i] = static_cast<std::uint8_t>(i * 13 + 5);
        frame.assign(game.buf, game.buf + frame_buffer_size);
        sprite_do(x, y, w, h, drawn_slot, scale, target);
        drawn.assign(game.buf, game.buf + frame_buffer_size);
    });

    const Bytes entries = fuzz::before(fuzz::text_mode_read(input.rest()), 255);
    for (int s = 0; s < 256; ++s) {
        Bytes expected = before[static_cast<std::size_t>(s)];
        if (s == read_slot)
            for (std::size_t i = 0; i < std::min(capacity(read_slot), entries.size()); ++i)
                expected[i] = static_cast<std::uint8_t>(entries[i] - 47);
        FUZZ_CHECK(after[static_cast<std::size_t>(s)] == expected);
    }

    const bool into_frame = static_cast<std::uint8_t>(target) != 0;
    if (!into_frame || drawn_slot < 1 || drawn_slot > 7) {
        FUZZ_CHECK(drawn == frame);
    } else {
        const Bytes& picture = after[static_cast<std::size_t>(drawn_slot)];
        FUZZ_CHECK(drawn == model_drawing(frame, picture, x, y, w, h, square));
    }
    return 0;
}
