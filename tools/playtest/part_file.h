#pragma once
// A share of a large playtest, played on one computer: which share of which plan, and the
// outcome of each of its runs. The shares of a plan, each once, merge into the report one run
// of everything makes. A JSON file:
//
//   {"playtest part": 1, "difficulty": 3, "seeds": 100, "waves": [48, 114], "shard": [1, 4],
//    "runs": [[48, 1, true, 757, 1], ...]}
//
// each run its wave code, seed, whether it was cleared, its frames and the armor it lost.

#include <stdexcept>
#include <string>
#include <vector>

#include "playtest/report.h"

namespace playtest {

struct Part {
    Plan plan;
    int shard = 1, shards = 1;
    std::vector<Outcome> outcomes;  // of shard_runs(...) of runs_of(plan), in that order
};

class PartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string part_text(const Part& part);
// Refuses, saying why, anything that is not a part of a plan that part_text could have written.
Part read_part(const std::string& text);

struct NamedPart {
    std::string name;  // the file's, for the refusals
    Part part;
};

// The outcome of every run of the plan, in the order of runs_of(plan), from parts of one plan
// and one number of shares, each share once; refused, naming the file, otherwise.
std::vector<Outcome> merge_parts(const std::vector<NamedPart>& parts);

}  // namespace playtest
