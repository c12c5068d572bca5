#pragma once
// korvanex's recordings: --record FILE keeps the run in FILE, --replay FILE plays a recording
// in the window (SPACE pauses, RIGHT plays four times as fast and back, ESC ends). With
// neither, the run is kept in $XDG_STATE_HOME/korvanex/last.kxr (~/.local/state/...).

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/real_game.h"

struct RecordingChoice {
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> replay;
};

class RecordingUsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* recording_usage = "[--record FILE | --replay FILE]";

// Takes --record FILE and --replay FILE out of the arguments and leaves the rest in order.
RecordingChoice take_recording_options(std::vector<std::string>& arguments);

// Where the last run is kept when no option says otherwise; empty without a home directory.
std::filesystem::path last_run_file();

// Runs the game in the window, recording it or replaying a recording. The game's status; for
// a replay 0, or 3 when it went out of step (where, on `errors`), or 2 when the recording
// cannot be read.
int run_recorded_real_game(RealGameOptions options, const RecordingChoice& choice,
                           std::ostream& errors);
