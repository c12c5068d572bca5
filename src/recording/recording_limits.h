#pragma once
// What a machine can reach: a recording whose numbers lie past it (a poll point or a time the
// clock never gets to, keys out of their order) came from no run, and a replay of it would
// push the machine's counts past what they hold.

#include "recording/recording.h"

namespace platform {

// The furthest time a run reaches, nanoseconds from its start: half the clock's range, which
// leaves the clock room to run a frame past it.
inline constexpr std::int64_t furthest_run_time = std::int64_t{1} << 62;
// The furthest poll point: every point a replay passes over takes a microsecond of the
// virtual machine's time, and so many of them stay within the furthest time.
inline constexpr std::uint64_t furthest_point = furthest_run_time / 1'000;

// Throws RecordingError, saying which number is past reach, for a recording no run could
// have made.
void check_reachable(const Recording& recording);

}  // namespace platform
