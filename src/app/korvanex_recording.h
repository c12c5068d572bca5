#pragma once
// korvanex's recordings: --record FILE keeps the run in FILE, --replay FILE plays a recording
// in the window under the viewer's keys and pads (platform/host/viewer_commands.h,
// platform/sdl/viewer_input.h), from where --seek says (5:30, wave:30). With neither, the run is
// kept in $XDG_STATE_HOME/korvanex/last.kxr (~/.local/state/...).

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/real_game.h"
#include "recording/replay_position.h"

struct RecordingChoice {
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> replay;
    std::optional<platform::ReplayPosition> seek;  // where the replay starts
};

class RecordingUsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* recording_usage =
    "[--record FILE | --replay FILE [--seek TIME|wave:N]]";
// What --help says of them, after the usage.
inline constexpr const char* recording_help =
    "  --record FILE keeps the run in FILE. --replay FILE watches a recording: SPACE\n"
    "  pauses, RIGHT plays four times as fast and back, UP and DOWN twice and half as fast\n"
    "  (1/4x to 16x), LEFT and L go 10 seconds back and on, PAGE UP and PAGE DOWN to the\n"
    "  last and the next wave, HOME and END to the start and the end, ESC stops watching.\n"
    "  --seek starts it at a time (330, 5:30, 1:02:03.5) or at a wave (wave:30).\n";

// Takes --record FILE, --replay FILE and --seek POSITION out of the arguments and leaves the
// rest in order.
RecordingChoice take_recording_options(std::vector<std::string>& arguments);

// Where the last run is kept when no option says otherwise; empty without a home directory.
std::filesystem::path last_run_file();

// Runs the game in the window, recording it or replaying a recording. The game's status; for
// a replay 0, or 3 when it went out of step (where, on `errors`), or 2 when the recording
// cannot be read.
int run_recorded_real_game(RealGameOptions options, const RecordingChoice& choice,
                           std::ostream& errors);
