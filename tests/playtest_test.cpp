/*
 * Checks the bot's playtest from playing to report: sharing a plan's runs among shards, storing a
 * share as a part file, merging the parts, spreading runs over processes and printing a wave's
 * line. Most tests use invented outcomes computed from the run, so a lost, doubled or swapped one
 * shows without playing; only the test of the practice hints plays waves. Parts are built by
 * part_of, which cuts a shard out of outcomes_of, and a merge must give that full list back. Tests
 * that start playing processes do so from a child and judge it by its exit status.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "child_process.h"
#include "playtest/bot.h"
#include "playtest/part_file.h"
#include "playtest/processes.h"
#include "playtest/report.h"
#include "test_machine.h"

namespace {

using playtest::Outcome;

// The first runs are cleared, with 100, 101 and so on as their second value and 1 as the third;
// the others hold 0 and 3.
std::vector<Outcome> cleared_of(int cleared, int runs) {
    std::vector<Outcome> outcomes(static_cast<std::size_t>(runs), Outcome{false, 0, 3});
    for (int i = 0; i < cleared; ++i)
        outcomes[static_cast<std::size_t>(i)] = {true, 100 + i, 1};
    return outcomes;
}

TEST(Playtest, TheShareClearedIsRoundedToTheNearestPerCent) {
    const struct {
        int cleared, runs;
        const char* line;
    } cases[] = {
        {2, 3, "| 1 | 48 | 67 % | 101 | 1.67 |\n"},       // 66.7
        {1, 3, "| 1 | 48 | 33 % | 100 | 2.33 |\n"},       // 33.3
        {1, 200, "| 1 | 48 | 1 % | 100 | 2.99 |\n"},      // a half, up
        {199, 200, "| 1 | 48 | 100 % | 199 | 1.01 |\n"},  // 99.5
        {0, 7, "| 1 | 48 | 0 % | - | 3.00 |\n"},
        {7, 7, "| 1 | 48 | 100 % | 103 | 1.00 |\n"},
    };
    // The fourth column is the middle second value of the cleared runs, the upper one for an even
    // count: 100 and 101 give 101. It is a dash when none is cleared. The last column averages the
    // third value over all runs: (1 + 1 + 3) / 3 = 1.67.
    for (const auto& c : cases)
        EXPECT_EQ(playtest::wave_line(48, cleared_of(c.cleared, c.runs)), c.line)
            << c.cleared << " of " << c.runs;
    EXPECT_EQ(playtest::wave_line(107, cleared_of(1, 1)),
              "| practice 3 | 107 | 100 % | 100 | 1.00 |\n");
}

TEST(Playtest, TheSharesHoldEveryRunOnceAndAreEqual) {
    // 3 runs in 5 shards leave some shards empty, and 6200 in 7 do not divide evenly: the shares
    // are 885 or 886 runs.
    const std::pair<std::size_t, int> cases[] = {{10, 1}, {10, 3}, {10, 10}, {3, 5}, {6200, 7}};
    for (const auto& [runs, shards] : cases) {
        // A multiset keeps duplicates, so a run given to two shards is counted twice instead of
        // vanishing.
        std::multiset<std::size_t> seen;
        std::size_t smallest = runs, largest = 0;
        for (int shard = 1; shard <= shards; ++shard) {
            const std::vector<std::size_t> share = playtest::shard_runs(runs, shard, shards);
            seen.insert(share.begin(), share.end());
            smallest = std::min(smallest, share.size());
            largest = std::max(largest, share.size());
        }
        EXPECT_EQ(seen.size(), runs) << runs << " runs in " << shards;
        for (std::size_t i = 0; i < runs; ++i)
            EXPECT_EQ(seen.count(i), 1u) << "run " << i << " of " << runs << " in " << shards;
        EXPECT_LE(largest - smallest, 1u) << runs << " runs in " << shards;
    }
}

// A plan's every run with an outcome of its own.
std::vector<Outcome> outcomes_of(const playtest::Plan& plan) {
    std::vector<Outcome> outcomes;
    // The second value tells wave and seed apart while seeds stay below ten: wave 48 with seed 2
    // gives 482.
    for (const playtest::Run& run : playtest::runs_of(plan))
        outcomes.push_back({run.seed % 3 != 0, static_cast<int>(run.code * 10 + run.seed),
                            static_cast<int>(run.seed % 4)});
    return outcomes;
}

playtest::Part part_of(const playtest::Plan& plan, int shard, int shards) {
    const std::vector<Outcome> all = outcomes_of(plan);
    playtest::Part part{plan, shard, shards, {}};
    for (const std::size_t i : playtest::shard_runs(all.size(), shard, shards))
        part.outcomes.push_back(all[i]);
    return part;
}

// The practice course's first four waves each show a hint when a given alien is hit, and wait
// for ENTER over the play screen: the bot reads it and goes on, as a player does.
TEST(Playtest, TheBotGoesOnPastThePracticeCoursesHints) {
    for (const std::int32_t code : {105, 106, 107, 108}) {
        int cleared = 0;
        // A bot stuck at a hint would clear none of the five. One lost run is allowed, since the
        // bot may also fail in ordinary play.
        for (unsigned seed = 1; seed <= 5; ++seed)
            cleared += playtest::play_wave(code, 3, seed, data_directory.string()).cleared;
        EXPECT_GE(cleared, 4) << "wave " << code << ": cleared in 5 runs";
    }
}

TEST(Playtest, ThePartsOfARunMergeIntoItsOutcomes) {
    const playtest::Plan plan{0, 4, 97, 106};  // the last waves and the practice course's first
    for (const int shards : {1, 2, 3, 40}) {
        std::vector<playtest::NamedPart> parts;
        // Read back from their files, in any order.
        for (int shard = shards; shard >= 1; --shard)
            parts.push_back(
                {"part" + std::to_string(shard),
                 playtest::read_part(playtest::part_text(part_of(plan, shard, shards)))});
        // The parts come last shard first, so the merge has to order them by shard number and not
        // by position.
        EXPECT_EQ(playtest::merge_parts(parts), outcomes_of(plan)) << shards << " shards";
    }
}

TEST(Playtest, PartsThatDoNotMakeOneRunAreRefusedByName) {
    const playtest::Plan plan{3, 2, 48, 50};
    // One seed more than plan, everything else equal.
    const playtest::Plan other{3, 3, 48, 50};
    const auto named = [](const char* name, const playtest::Part& part) {
        return playtest::NamedPart{name, part};
    };
    // The message names the later part first and the one it clashes with second. A different
    // number of shards counts as another playtest, even when the plan is the same.
    const struct {
        std::vector<playtest::NamedPart> parts;
        const char* refusal;
    } cases[] = {
        {{named("a", part_of(plan, 1, 2))}, "shard 2/2 is missing"},
        {{named("a", part_of(plan, 1, 2)), named("b", part_of(plan, 1, 2))},
         "b and a are both shard 1/2"},
        {{named("a", part_of(plan, 1, 2)), named("b", part_of(other, 2, 2))},
         "b is a share of another playtest than a"},
        {{named("a", part_of(plan, 1, 2)), named("b", part_of(plan, 2, 3))},
         "b is a share of another playtest than a"},
    };
    for (const auto& c : cases) {
        try {
            playtest::merge_parts(c.parts);
            ADD_FAILURE() << "merged: " << c.refusal;
        } catch (const playtest::PartError& error) {
            EXPECT_EQ(std::string(error.what()), c.refusal);
        }
    }
}

TEST(Playtest, APartFileIsReadOnlyWhenItIsWhole) {
    const std::string good = playtest::part_text(part_of({3, 2, 48, 49}, 1, 2));
    // Replaces the first match in the good text. A pattern that is not there fails the test, since
    // the unchanged text would test nothing.
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The good part has two waves with two seeds, 4 runs, of which shard 1 of 2 holds 2. Claiming
    // waves 48 to 50 makes 6 runs and a share of 3, so the count no longer fits. Wrong types and
    // missing keys are found by the JSON library, whose message must arrive inside a PartError.
    const std::pair<std::string, const char*> cases[] = {
        {good.substr(0, good.size() / 2), "it is not JSON"},
        {changed("\"playtest part\": 1", "\"playtest part\": 2"), "not a playtest part of this"},
        {changed("\"difficulty\": 3", "\"difficulty\": 5"), "the difficulty is not 0 to 4"},
        {changed("\"seeds\": 2", "\"seeds\": 0"), "the seeds are fewer than one"},
        {changed("\"shard\": [1, 2]", "\"shard\": [3, 2]"), "the shard is not [K, N]"},
        {changed("\"waves\": [48, 49]", "\"waves\": [48]"), "the waves are not [FIRST, LAST]"},
        {changed("\"waves\": [48, 49]", "\"waves\": [48, 50]"),
         "it holds 2 runs, not its share's 3"},
        {changed("[49, 1,", "[50, 1,"), "run 2 is not wave 49 seed 1"},
        {changed("true", "1"), "not a playtest part: [json.exception.type_error"},
        {changed("\"seeds\"", "\"seed\""), "not a playtest part: [json.exception.out_of_range"},
    };
    for (const auto& [text, refusal] : cases) {
        try {
            playtest::read_part(text);
            ADD_FAILURE() << "read: " << refusal;
        } catch (const playtest::PartError& error) {
            EXPECT_NE(std::string(error.what()).find(refusal), std::string::npos) << error.what();
        }
    }
}

// Runs that need no game: each outcome tells its run.
Outcome numbered_run(std::size_t run) {
    return {run % 2 == 0, static_cast<int>(run), static_cast<int>(run * 7 % 5)};
}

TEST(Playtest, ManyProcessesPlayEveryRunOnce) {
    // 23 runs do not divide evenly among 2 or 5 processes, and with 40 there are more processes
    // than runs.
    for (const int jobs : {1, 2, 5, 40}) {
        // In a child, so that nothing left hanging can outlast the test.
        const int status = run_in_child([&] {
            std::vector<int> times_played(23);
            // A failed expectation in the child would not reach the parent, so the result is
            // gathered here and returned as the exit status.
            bool right = true;
            const std::string failure = playtest::play_in_processes(
                23, jobs, numbered_run, [&](std::size_t run, const Outcome& o) {
                    // The count works only if this callback runs in the process that called
                    // play_in_processes; changes made in a playing process would be lost with it.
                    ++times_played.at(run);
                    right = right && o == numbered_run(run);
                });
            for (const int times : times_played)
                right = right && times == 1;
            return failure.empty() && right ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << jobs << " processes did not give every run's outcome once";
    }
}

TEST(Playtest, AProcessThatFailsIsReported) {
    const struct {
        std::function<Outcome(std::size_t)> play;
        const char* failure;
    } cases[] = {
        {[](std::size_t run) {
             // SIGABRT is signal 6, the number in the expected message.
             if (run == 5) std::abort();
             return numbered_run(run);
         },
         "a playing process was killed by signal 6"},
        {[](std::size_t run) {
             // An exception must end its process with status 1; its text does not appear in the
             // report.
             if (run == 5) throw std::runtime_error("no data");
             return numbered_run(run);
         },
         "a playing process ended with status 1"},
    };
    for (const auto& c : cases) {
        const int status = run_in_child([&] {
            const std::string failure =
                playtest::play_in_processes(12, 3, c.play, [](std::size_t, const Outcome&) {});
            return failure == c.failure ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << "not reported: " << c.failure;
    }
}

}  // namespace
