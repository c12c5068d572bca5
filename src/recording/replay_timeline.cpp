#include "recording/replay_timeline.h"

#include <algorithm>

#include "platform/machine.h"

namespace platform {

ReplayTimeline::Span ReplayTimeline::begin_point(PointKind kind, std::int64_t nanoseconds) {
    ++points_;
    kind_ = kind;
    passed_in_point_ = 0;
    span_.begins = now_;
    span_.waited = now_;
    const auto& keys = recording_.keys;
    while (next_key_ < keys.size() && keys[next_key_].point < points_)
        ++next_key_;
    if (next_key_ < keys.size() && keys[next_key_].point == points_) {
        // A byte that came during a read of the key table was due when it came, at its end.
        const std::int64_t due = keys[next_key_].time;
        span_.waited = std::max(now_, kind == PointKind::poll ? due - last_poll_length_ : due);
    }
    cost_ = kind == PointKind::delay ? std::max<std::int64_t>(nanoseconds, 0) : virtual_poll_cost;
    // The recorded run may have waited on a screen before it was stopped: so does the replay.
    stops_here_ = points_ == recording_.end_point && recording_.end == RunEnd::stopped;
    span_.ends = span_.waited + cost_;
    if (stops_here_) span_.ends = std::max(span_.ends, recording_.end_time);
    now_ = span_.waited;
    return span_;
}

void ReplayTimeline::end_point() {
    const auto passed = static_cast<std::int64_t>(passed_in_point_) * virtual_poll_cost;
    now_ = span_.waited + cost_ + passed;
    if (stops_here_) now_ = std::max(now_, recording_.end_time);
    if (kind_ == PointKind::poll) last_poll_length_ = virtual_poll_cost + passed;
}

void ReplayTimeline::passed_over(std::uint64_t points) {
    points_ += points;
    passed_in_point_ += points;
}

}  // namespace platform
