/*
 * Holds a recording to what a run could produce and throws RecordingError at the first number that
 * fails. The end is bounded first and each key is then held to that end, so a key's point needs no
 * separate test against the furthest point. Key times are held to the clock's range on their own.
 */
#include "recording/recording_limits.h"

#include <string>

namespace platform {

namespace {

void refuse(const std::string& what) {
    throw RecordingError("a run that no machine could make: " + what);
}

void check_time(std::int64_t time, const std::string& what) {
    if (time < 0 || time > furthest_run_time)
        refuse(what + " is at " + std::to_string(time) +
               " nanoseconds, outside the machine's clock (0 to " +
               std::to_string(furthest_run_time) + ")");
}

}  // namespace

void check_reachable(const Recording& recording) {
    if (recording.end_point > furthest_point)
        refuse("it ends at poll point " + std::to_string(recording.end_point) +
               ", past the furthest the machine's clock reaches (" +
               std::to_string(furthest_point) + ")");
    if (recording.end_frames > recording.end_point)
        refuse("it plays " + std::to_string(recording.end_frames) + " frames in " +
               std::to_string(recording.end_point) + " poll points (a frame is one of them)");
    check_time(recording.end_time, "its end");
    // Starting from 0 means the first key cannot be out of order. Equal points pass, since several
    // bytes may belong to one poll point: keys at 5, 5 and 9 with the end at 9 are all accepted,
    // while 5, 9, 7 fails at key 3.
    std::uint64_t point = 0;
    for (std::size_t i = 0; i < recording.keys.size(); ++i) {
        const RecordedKey& key = recording.keys[i];
        const std::string which = "key " + std::to_string(i + 1);
        // The points are kept as steps from one key to the next: a sum past 64 bits comes out
        // smaller than the key before.
        if (key.point < point)
            refuse(which + " comes at poll point " + std::to_string(key.point) +
                   ", before the key ahead of it (" + std::to_string(point) + ")");
        if (key.point > recording.end_point)
            refuse(which + " comes at poll point " + std::to_string(key.point) +
                   ", after the run's end (" + std::to_string(recording.end_point) + ")");
        check_time(key.time, which);
        point = key.point;
    }
}

}  // namespace platform
