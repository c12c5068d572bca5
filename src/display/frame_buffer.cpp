#include "display/frame_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime.h"
#include "state/game_state.h"

namespace {
constexpr std::int64_t row_bytes = 320;
constexpr std::uint32_t video_memory = 0xA0000;
}  // namespace

void piirra_boxi_beyond_the_screen(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                   std::int32_t y2, std::uint8_t value) {
    // Each row of the box is one run of bytes; the parts outside the buffer are left alone,
    // and rows that cannot reach the buffer are not visited at all.
    const std::int64_t top = std::max<std::int64_t>(y1, -std::int64_t{x2} / row_bytes - 1);
    const std::int64_t bottom =
        std::min<std::int64_t>(y2, (frame_buffer_size - 1 - std::int64_t{x1}) / row_bytes + 1);
    for (std::int64_t y = top; y <= bottom; ++y) {
        const std::int64_t first = std::max<std::int64_t>(y * row_bytes + x1, 0);
        const std::int64_t last = std::min<std::int64_t>(y * row_bytes + x2, frame_buffer_size - 1);
        if (first <= last)
            std::memset(game.buf + first, value, static_cast<std::size_t>(last - first + 1));
    }
}

void flippaa() {
    platform::dosmemputl(game.buf, frame_buffer_size / 4, video_memory);
}
