// ESC pressed for the player who leaves the window during play: once for each absence, let go
// a tenth of a second later, and only on the play screen.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/auto_pause.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The times given to AutoPause are in nanoseconds; the cases below are in milliseconds.
constexpr std::int64_t ms = 1'000'000;

// A fresh AutoPause replays the timeline of each case, so no absence carries over. After every
// step the bytes it hands out must match exactly: a press that comes early, twice or not at all
// fails.
TEST(AutoPause, PressesEscOnceForEachAbsenceDuringPlayAndLetsGoATenthLater) {
    enum Action { minimise, focus_lost, came_back, look };
    // In `expected`, 0x01 is the scan code of ESC going down, and 0x81 the same code with its top
    // bit set, ESC let go.
    struct Step {
        std::int64_t at_ms;
        Action action;
        bool play_screen;
        Bytes expected;
    };
    struct Case {
        const char* what;
        bool enabled;
        std::vector<Step> steps;
        std::optional<std::int64_t> left_due_ms;  // what still waits at the end
    };
    // A lost focus waits a second: lost at 0, it gives nothing at 999, the press at 1000 and the
    // release at 1100. Minimising does not wait, so its press comes in the same step.
    const Case cases[] = {
        {"minimised during play",
         true,
         {{0, minimise, true, {0x01}}, {99, look, true, {}}, {100, look, true, {0x81}}},
         std::nullopt},
        {"the focus lost for a second",
         true,
         {{0, focus_lost, true, {}},
          {999, look, true, {}},
          {1000, look, true, {0x01}},
          {1100, look, true, {0x81}}},
         std::nullopt},
        {"the focus back within the second",
         true,
         {{0, focus_lost, true, {}}, {500, came_back, true, {}}, {1500, look, true, {}}},
         std::nullopt},
        {"the focus lost, then minimised: at once, and once",
         true,
         {{0, focus_lost, true, {}},
          {300, minimise, true, {0x01}},
          {400, look, true, {0x81}},
          {1000, look, true, {}},
          {2000, minimise, true, {}}},
         std::nullopt},
        {"away on another screen: nothing, even once play comes",
         true,
         {{0, minimise, false, {}},
          {2000, look, true, {}},
          {3000, focus_lost, true, {}},
          {5000, look, true, {}}},
         std::nullopt},
        {"back and away again: pressed again",
         true,
         {{0, minimise, true, {0x01}},
          {100, look, true, {0x81}},
          {200, came_back, true, {}},
          {300, minimise, true, {0x01}},
          {400, look, true, {0x81}}},
         std::nullopt},
        {"back while ESC is held: still let go",
         true,
         {{0, minimise, true, {0x01}}, {50, came_back, true, {}}, {100, look, false, {0x81}}},
         std::nullopt},
        {"turned off",
         false,
         {{0, minimise, true, {}}, {10, focus_lost, true, {}}, {2000, look, true, {}}},
         std::nullopt},
        {"still waiting", true, {{0, focus_lost, true, {}}}, 1000},
    };
    for (const Case& c : cases) {
        platform::AutoPause pause(c.enabled);
        for (const Step& step : c.steps) {
            const std::int64_t now = step.at_ms * ms;
            if (step.action == minimise) pause.minimised(now);
            if (step.action == focus_lost) pause.focus_lost(now);
            if (step.action == came_back) pause.came_back();
            // Asked before bytes_due, which settles what has fallen due. A due time may lie at
            // most 100 ms back: one left at 4000 would fail the look at 5000, as 4000 is below
            // 4900.
            if (const auto due = pause.next_due()) {
                EXPECT_GE(*due, now - 100 * ms) << c.what << " at " << step.at_ms << " ms";
            }
            EXPECT_EQ(pause.bytes_due(now, step.play_screen), step.expected)
                << c.what << " at " << step.at_ms << " ms";
        }
        // After the last step nothing may be waiting, except in the last case, where the focus
        // lost at 0 leaves a press due at 1000.
        const auto due = pause.next_due();
        EXPECT_EQ(due ? std::optional(*due / ms) : std::nullopt, c.left_due_ms) << c.what;
    }
}

}  // namespace
