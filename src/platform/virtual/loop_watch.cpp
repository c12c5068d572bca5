#include "platform/virtual/loop_watch.h"

#include <algorithm>

namespace platform {

void LoopWatch::reset() {
    if (seen_.empty()) return;
    seen_.clear();
    // Clearing goes over every bucket: a table grown large is let go instead, since a delay or
    // a key resets it at every frame.
    if (last_seen_.bucket_count() > 4096)
        last_seen_ = {};
    else
        last_seen_.clear();
    round_ = 0;
    repeated_ = 0;
}

std::size_t LoopWatch::see(std::uint64_t signature) {
    // Three of the longest rounds without a loop found: start again rather than grow.
    if (seen_.size() == 3 * longest_round) reset();
    const std::size_t at = seen_.size();
    if (round_ != 0 && seen_[at - round_] == signature) {
        ++repeated_;
    } else {
        // The nearest point alike to this one gives the round to try next.
        const auto earlier = last_seen_.find(signature);
        round_ = earlier != last_seen_.end() && at - earlier->second <= longest_round
                     ? at - earlier->second
                     : 0;
        repeated_ = round_ != 0 ? 1 : 0;
    }
    seen_.push_back(signature);
    last_seen_[signature] = at;
    const bool found = round_ != 0 && repeated_ >= std::max(2 * round_, fewest_repeated_points);
    return found ? round_ : 0;
}

}  // namespace platform
