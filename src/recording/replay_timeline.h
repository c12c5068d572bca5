#pragma once
// The game time of a replay at each of its poll points, as the simulator's virtual clock reads
// it when it replays the recording (`korvanex-sim --replay FILE --shot T:...`), on whatever
// machine the replay runs and however it is watched: paused, slowed, hurried or sought. It is
// the one time a viewer's timeline, its seeks and the recording's index speak of.
//
// The simulator's clock moves by each delay's length, by a microsecond each read of the key
// table (points passed over included), and, where the replay waits for a key as long as the
// recorded run did, to that key's recorded time; for a key that came during a read of the key
// table, to that time less the read before's length; and, when the recorded run was stopped, to
// the time it stopped at.

#include <cstdint>

#include "platform/run_tap.h"
#include "recording/recording.h"

namespace platform {

class ReplayTimeline {
  public:
    // Where a point lies on the timeline: from `begins` to `ends`, the wait for its key (if
    // any) over at `waited`. The screen through a point is as the point began.
    struct Span {
        std::int64_t begins = 0;
        std::int64_t waited = 0;
        std::int64_t ends = 0;
    };

    explicit ReplayTimeline(const Recording& recording) : recording_(recording) {}

    // As a point of the replay begins (before the replay itself sees it): a delay's length as
    // the program asks for it. The time moves on to where its wait is over.
    Span begin_point(PointKind kind, std::int64_t nanoseconds);
    // As it ends: the time moves on to its end.
    void end_point();
    // Points the machine passed over during a read of the key table.
    void passed_over(std::uint64_t points);

    std::int64_t now() const { return now_; }
    // Where the point under way began: the simulator's clock as the replay takes its
    // checkpoint there.
    std::int64_t point_began() const { return span_.begins; }
    std::uint64_t points() const { return points_; }

  private:
    const Recording& recording_;
    std::int64_t now_ = 0;
    std::uint64_t points_ = 0;
    std::size_t next_key_ = 0;
    Span span_;
    PointKind kind_ = PointKind::poll;
    std::int64_t cost_ = 0;  // what the point itself takes of the simulator's clock
    bool stops_here_ = false;
    std::uint64_t passed_in_point_ = 0;
    std::int64_t last_poll_length_ = 0;
};

}  // namespace platform
