#pragma once
// The viewer of a watched replay, the same for the window and the page: what each of its
// commands does to the replay's controls, and where the replay is, for showing beside the game.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/viewer_commands.h"
#include "recording/replay_controls.h"
#include "recording/replay_index.h"

namespace platform {

// How far back and on a step of the viewer's goes.
inline constexpr std::int64_t viewer_seek_step = 10'000'000'000;

class ReplayViewer {
  public:
    explicit ReplayViewer(ReplayControls& controls) : controls_(controls) {}

    // Does what the command asks; false when it asks to stop watching. A seek waits until the
    // replay has been read through.
    bool command(ViewerCommand command);
    // A seek to this game time, kept within the recording.
    void seek(std::int64_t time);

    struct Status {
        std::int64_t position = 0;  // game time, nanoseconds
        std::int64_t length = 0;
        bool indexed = false;  // read through: the length, the waves and the keys are known
        bool paused = false, seeking = false, ended = false;
        int speed_step = 0;
        const ReplayIndex::Wave* wave = nullptr;  // played at the position, or last before it
        HeldKeys keys;
        bool operator==(const Status&) const = default;
    };
    Status status() const;
    const ReplayIndex* index() const { return controls_.index.load(); }

  private:
    // Where the replay is, or is going: a seek asked for counts already.
    std::int64_t where() const;

    ReplayControls& controls_;
};

// A game time as a player reads it: "5:30", "1:02:03"; tenths when asked ("5:30.2").
std::string replay_time_text(std::int64_t nanoseconds, bool tenths = false);
// A pace: "1/4x", "1/2x", "1x", "2x" ... "16x".
std::string replay_speed_text(int step);

}  // namespace platform
