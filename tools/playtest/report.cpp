/*
 * Turns a plan into an ordered list of runs, and the outcomes of those runs into a Markdown table.
 * The order given by runs_of ties the two together: shard_runs picks positions in that list, and
 * playtest_report builds the list again from the same plan to tell which wave each outcome belongs
 * to. Outcomes played in shares must be back in that order before the report is made.
 */
#include "playtest/report.h"

#include <algorithm>
#include <cstdio>

namespace playtest {

// The difficulty indexes the table directly, so it must be 0 to 4; the plan's default of 3 gives
// "Novice pilot".
const char* difficulty_name(int difficulty) {
    static const char* names[] = {"Star master", "Real spacewarrior", "Skilled pilot",
                                  "Novice pilot", "PRACTISE"};
    return names[difficulty];
}

std::vector<Run> runs_of(const Plan& plan) {
    std::vector<Run> runs;
    for (const std::int32_t code : all_waves()) {
        if (code < plan.first || code > plan.last) continue;
        for (int seed = 1; seed <= plan.seeds; ++seed)
            runs.push_back({code, static_cast<unsigned>(seed)});
    }
    return runs;
}

std::vector<std::size_t> shard_runs(std::size_t runs, int shard, int shards) {
    std::vector<std::size_t> indices;
    // Shares count from 1 but indices from 0: of 10 runs in 3 shares, share 2 takes 1, 4 and 7.
    for (std::size_t i = static_cast<std::size_t>(shard - 1); i < runs;
         i += static_cast<std::size_t>(shards))
        indices.push_back(i);
    return indices;
}

std::string wave_line(std::int32_t code, const std::vector<Outcome>& outcomes) {
    const auto runs = static_cast<long long>(outcomes.size());
    long long cleared = 0, lost = 0;
    std::vector<int> frames;
    for (const Outcome& o : outcomes) {
        cleared += o.cleared;
        lost += o.armor_lost;
        if (o.cleared) frames.push_back(o.frames);
    }
    std::sort(frames.begin(), frames.end());
    // Code 48 is wave 1 and 104 is wave 57; 105 is practice 1.
    const std::string wave =
        code > 104 ? "practice " + std::to_string(code - 104) : std::to_string(code - 47);
    // The share cleared in whole per cent, to the nearest (a half up).
    const long long per_cent = runs == 0 ? 0 : (200 * cleared + runs) / (2 * runs);
    char line[160];
    // For an even number of clears the median is the upper of the middle two: the third of 4
    // sorted values.
    std::snprintf(line, sizeof line, "| %s | %d | %lld %% | %s | %.2f |\n", wave.c_str(), code,
                  per_cent,
                  frames.empty() ? "-" : std::to_string(frames[frames.size() / 2]).c_str(),
                  runs == 0 ? 0.0 : static_cast<double>(lost) / static_cast<double>(runs));
    return line;
}

std::string playtest_report(const Plan& plan, const std::vector<Outcome>& outcomes) {
    std::string report = "# Playtest: ";
    report += difficulty_name(plan.difficulty);
    report += ", " + std::to_string(plan.seeds) +
              " runs a wave\n\nThe bot of tools/playtest plays every wave from its set-up with "
              "full armor. Frames to clear: the median of the runs that cleared the wave (the "
              "final wave: survived its 701 frames). Armor lost: the mean over all runs (a lost "
              "ship counts its whole armor and one more).\n\n"
              "| wave | code | cleared | median frames | armor lost |\n|---|---|---|---|---|\n";
    const std::vector<Run> runs = runs_of(plan);
    // Only the inner loop advances i, past all runs of one code; at() throws when there are fewer
    // outcomes than runs.
    for (std::size_t i = 0; i < runs.size();) {
        std::vector<Outcome> wave;
        const std::int32_t code = runs[i].code;
        for (; i < runs.size() && runs[i].code == code; ++i)
            wave.push_back(outcomes.at(i));
        report += wave_line(code, wave);
    }
    return report;
}

}  // namespace playtest
