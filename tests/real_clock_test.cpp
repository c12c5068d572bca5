// The window's clock: the game's delays end on deadlines, and its pace follows the sound device.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "platform/host/deadline_clock.h"
#include "platform/host/game_pace.h"

namespace {

TEST(RealClock, DelaysEndAtThePreviousDeadlinePlusTheirLength) {
    platform::DeadlineClock clock;
    const std::int64_t start = clock.begin_delay(40'000'000, 1'000'000'000);
    EXPECT_EQ(start, 1'040'000'000) << "the first delay starts from the present";
    // The thread wakes up to 3 ms late and works a little: the deadlines do not move.
    std::int64_t deadline = start;
    for (int frame = 1; frame <= 100; ++frame) {
        const std::int64_t woke = deadline + frame % 7 * 500'000;
        EXPECT_EQ(clock.stamp(woke), deadline) << "a tone is stamped with the game clock";
        deadline = clock.begin_delay(40'000'000, woke);
        ASSERT_EQ(deadline, start + frame * 40'000'000LL) << "frame " << frame;
    }
    // Fallen behind by more than a late wake-up: the deadlines start again from the present.
    const std::int64_t late = deadline + platform::DeadlineClock::greatest_lag + 1;
    EXPECT_EQ(clock.stamp(late), late);
    EXPECT_EQ(clock.begin_delay(100'000, late), late + 100'000);
    const std::int64_t restarts = clock.restarts();
    EXPECT_EQ(clock.begin_delay(100'000, late + 100'000 + 50'000), late + 200'000);
    EXPECT_EQ(clock.restarts(), restarts);
}

TEST(RealClock, ThePaceChangesWithoutAJumpAndMapsBothWays) {
    platform::GamePace pace;
    EXPECT_EQ(pace.game_time(5'000'000), 5'000'000);
    pace.set_rate(0.99, 10'000'000);
    EXPECT_EQ(pace.game_time(10'000'000), 10'000'000);
    EXPECT_EQ(pace.game_time(110'000'000), 109'000'000);
    pace.set_rate(1.02, 110'000'000);
    EXPECT_EQ(pace.game_time(110'000'000), 109'000'000);
    EXPECT_EQ(pace.game_time(160'000'000), 160'000'000);
    for (const std::int64_t game : {109'000'000LL, 150'000'000LL, 4'000'000'000LL})
        EXPECT_LE(std::abs(pace.game_time(pace.clock_time(game)) - game), 2) << game;
}

}  // namespace
