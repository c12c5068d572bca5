#pragma once
// What a playtest plays, and the report it makes of the outcomes: which (wave, seed) runs, in
// which order, how they are shared out among the computers of a large run, and the table.

#include <cstdint>
#include <string>
#include <vector>

#include "playtest/bot.h"

namespace playtest {

struct Plan {
    int difficulty = 3;
    int seeds = 100;
    std::int32_t first = 48, last = 114;  // the wave codes played, ends included
    bool operator==(const Plan&) const = default;
};

struct Run {
    std::int32_t code;
    unsigned seed;
    bool operator==(const Run&) const = default;
};

// Wave by wave (in the order the game reaches them), seeds 1 to `seeds` each.
std::vector<Run> runs_of(const Plan& plan);

// The indices into runs_of(plan) of share `shard` (1..shards): every shards-th run from the
// shard-th, so that each share holds as many of the long waves as of the short ones.
std::vector<std::size_t> shard_runs(std::size_t runs, int shard, int shards);

// A wave's line of the table, from the outcomes of its runs.
std::string wave_line(std::int32_t code, const std::vector<Outcome>& outcomes);

// The whole report, from the outcome of every run of runs_of(plan), in that order.
std::string playtest_report(const Plan& plan, const std::vector<Outcome>& outcomes);

const char* difficulty_name(int difficulty);

}  // namespace playtest
