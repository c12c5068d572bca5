/*
 * Writes one share of a playtest as JSON, reads it back with checks, and joins the shares into one
 * list of outcomes. Which runs belong to a share is not taken from the file: all three functions
 * work it out again with runs_of and shard_runs, so these must give the same order when a part is
 * written, read and merged. read_part checks a single file, and merge_parts relies on that while
 * it checks the set as a whole. What they refuse leaves as a PartError.
 */
#include "playtest/part_file.h"

#include <nlohmann/json.hpp>

namespace playtest {

namespace {

// read_part accepts this number alone, so a change of layout needs a new one, or older parts would
// be read as if they had the new layout.
constexpr int format = 1;

// The message is built before the call even when the condition holds, so its expression must be
// valid in both cases.
void check(bool condition, const std::string& what) {
    if (!condition) throw PartError(what);
}

}  // namespace

std::string part_text(const Part& part) {
    const Plan& p = part.plan;
    const std::vector<Run> runs = runs_of(p);
    const std::vector<std::size_t> indices = shard_runs(runs.size(), part.shard, part.shards);
    std::string text = "{\"playtest part\": " + std::to_string(format) +
                       ", \"difficulty\": " + std::to_string(p.difficulty) +
                       ", \"seeds\": " + std::to_string(p.seeds) + ", \"waves\": [" +
                       std::to_string(p.first) + ", " + std::to_string(p.last) + "], \"shard\": [" +
                       std::to_string(part.shard) + ", " + std::to_string(part.shards) +
                       "],\n \"runs\": [";
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const Run& run = runs[indices[i]];
        // at() throws std::out_of_range when the part has fewer outcomes than its share has runs.
        const Outcome& o = part.outcomes.at(i);
        text += (i == 0 ? "\n  [" : ",\n  [") + std::to_string(run.code) + ", " +
                std::to_string(run.seed) + ", " + (o.cleared ? "true" : "false") + ", " +
                std::to_string(o.frames) + ", " + std::to_string(o.armor_lost) + "]";
    }
    text += "]}\n";
    return text;
}

Part read_part(const std::string& text) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        throw PartError("not a playtest part: it is not JSON");
    }
    try {
        // A missing key gives 0, which is not the format, so other JSON objects are refused here
        // too.
        check(json.is_object() && json.value("playtest part", 0) == format,
              "not a playtest part of this version");
        Part part;
        Plan& p = part.plan;
        p.difficulty = json.at("difficulty").get<int>();
        p.seeds = json.at("seeds").get<int>();
        const auto waves = json.at("waves").get<std::vector<std::int32_t>>();
        const auto shard = json.at("shard").get<std::vector<int>>();
        // The plan's numbers are checked before runs_of and shard_runs are given them.
        check(p.difficulty >= 0 && p.difficulty <= 4, "the difficulty is not 0 to 4");
        check(p.seeds >= 1, "the seeds are fewer than one");
        check(waves.size() == 2, "the waves are not [FIRST, LAST]");
        p.first = waves[0];
        p.last = waves[1];
        // The size is tested first, which keeps shard[0] and shard[1] in range; [3, 2] is refused.
        check(shard.size() == 2 && shard[1] >= 1 && shard[0] >= 1 && shard[0] <= shard[1],
              "the shard is not [K, N] with K from 1 to N");
        part.shard = shard[0];
        part.shards = shard[1];
        const std::vector<Run> runs = runs_of(p);
        const std::vector<std::size_t> indices = shard_runs(runs.size(), part.shard, part.shards);
        const nlohmann::json& played = json.at("runs");
        check(played.is_array() && played.size() == indices.size(),
              "it holds " + std::to_string(played.size()) + " runs, not its share's " +
                  std::to_string(indices.size()));
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const nlohmann::json& r = played[i];
            const Run& run = runs[indices[i]];
            // The code and seed in the file serve only as a check against the recomputed run. The
            // number in the message counts from 1 within this share, not within the plan.
            check(r.is_array() && r.size() == 5 && r[0].get<std::int32_t>() == run.code &&
                      r[1].get<unsigned>() == run.seed,
                  "run " + std::to_string(i + 1) + " is not wave " + std::to_string(run.code) +
                      " seed " + std::to_string(run.seed));
            part.outcomes.push_back({r[2].get<bool>(), r[3].get<int>(), r[4].get<int>()});
        }
        return part;
    } catch (const nlohmann::json::exception& error) {
        throw PartError(std::string("not a playtest part: ") + error.what());
    }
}

std::vector<Outcome> merge_parts(const std::vector<NamedPart>& parts) {
    check(!parts.empty(), "no parts to merge");
    const Part& first = parts.front().part;
    // One place per share, with share K at K - 1. The pointers refer into `parts`, so nothing is
    // copied.
    std::vector<const NamedPart*> by_shard(static_cast<std::size_t>(first.shards), nullptr);
    for (const NamedPart& named : parts) {
        const Part& part = named.part;
        // Equal share counts also keep the index below in range, since read_part made sure that
        // the shard is from 1 to its own count.
        check(part.plan == first.plan && part.shards == first.shards,
              named.name + " is a share of another playtest than " + parts.front().name);
        const NamedPart*& slot = by_shard[static_cast<std::size_t>(part.shard - 1)];
        // `slot` is null when all is well, so the message must test it before taking the name.
        check(!slot, named.name + " and " + (slot ? slot->name : "") + " are both shard " +
                         std::to_string(part.shard) + "/" + std::to_string(part.shards));
        slot = &named;
    }
    const std::size_t runs = runs_of(first.plan).size();
    std::vector<Outcome> outcomes(runs);
    for (int shard = 1; shard <= first.shards; ++shard) {
        const NamedPart* named = by_shard[static_cast<std::size_t>(shard - 1)];
        // Twice-given shares were refused above, so an empty place is the one fault left: shares
        // 1, 2 and 4 of 4 stop at 3/4.
        check(named, "shard " + std::to_string(shard) + "/" + std::to_string(first.shards) +
                         " is missing");
        const std::vector<std::size_t> indices = shard_runs(runs, shard, first.shards);
        // Puts each outcome back in its place in the plan: if a share's indices were 1, 5 and 9,
        // its third outcome would go to place 9. read_part made the two lists equally long.
        for (std::size_t i = 0; i < indices.size(); ++i)
            outcomes[indices[i]] = named->part.outcomes[i];
    }
    return outcomes;
}

}  // namespace playtest
