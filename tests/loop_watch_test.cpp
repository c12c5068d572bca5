#include "platform/virtual/loop_watch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds the watch a round of signatures (one letter a poll point) again and again; returns the
// round it names first and after how many points, or 0 when it names none.
std::pair<std::size_t, std::size_t> first_round_found(const std::string& round, std::size_t points,
                                                      std::size_t counting_from = 0) {
    platform::LoopWatch watch;
    for (std::size_t i = 0; i < points; ++i) {
        // A letter '#' stands for a point that never comes again: a counter shown.
        const char letter = round[i % round.size()];
        const std::uint64_t signature = letter == '#' ? 1000 + counting_from + i : letter;
        if (const std::size_t found = watch.see(signature)) return {found, i + 1};
    }
    return {0, points};
}

TEST(LoopWatch, NamesARoundOnceItHasComeThreeTimesOver) {
    struct Case {
        const char* round;
        std::size_t expected;  // 0: none
    };
    const Case cases[] = {
        {"ABC", 3},      {"A", 1}, {"AAB", 3},  // alike points inside the round do not cut it short
        {"ABACABAD", 8},                        // nor do rounds within the round
        {"AB#", 0},                             // a point unlike every other: never a loop
    };
    for (const Case& c : cases) {
        const auto [found, after] = first_round_found(c.round, 10'000);
        EXPECT_EQ(found, c.expected) << c.round;
        if (c.expected == 0) continue;
        // However short the round, not before 64 points followed the ones a round before.
        const std::size_t least = std::max<std::size_t>(
            3 * c.expected, c.expected + platform::LoopWatch::fewest_repeated_points);
        EXPECT_GE(after, least) << c.round;
        EXPECT_LE(after, least + 2 * c.expected) << c.round;
    }
}

TEST(LoopWatch, ABreakStartsTheCountAgain) {
    platform::LoopWatch watch;
    std::size_t found = 0;
    for (int i = 0; i < 100 && !found; ++i)
        found = watch.see(static_cast<std::uint64_t>(i % 5));
    ASSERT_EQ(found, 5u);
    watch.reset();
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(watch.see(static_cast<std::uint64_t>(i % 5)), 0u) << "point " << i << " after";
    // The round changes: the old one is not named for the new.
    for (int i = 0; i < 60; ++i)
        EXPECT_NE(watch.see(static_cast<std::uint64_t>(i % 7)), 5u) << "point " << i;
}

TEST(LoopWatch, TheLongestRoundIsNamedAndALongerOneNever) {
    const std::size_t longest = platform::LoopWatch::longest_round;
    for (const std::size_t round : {longest, longest + 1}) {
        platform::LoopWatch watch;
        std::size_t found = 0;
        for (std::size_t i = 0; i < 4 * round && !found; ++i)
            found = watch.see(i % round);
        EXPECT_EQ(found, round <= longest ? round : 0) << "a round of " << round;
    }
}

}  // namespace
