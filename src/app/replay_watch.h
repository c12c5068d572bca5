#pragma once
// Watching a recording on a machine that shows it (the window, the page): the replay runs under
// a viewer's controls (recording/replay_controls.h), read through unseen once first for its
// index (the waves, the game overs, the keys held, its length), then shown from where the
// viewer starts. A seek forward passes over the run; a seek back stops the program and starts it
// again from its beginning on the same machine, its devices, memory, state and files as they were
// at the start, to pass over the run to the target. At the recording's end (or where the replay
// went out of step) the last screen stays until the viewer seeks or leaves.
//
// `run` is the program to run on the machine, whose current directory is the replay's own (the
// `ReplayDirectory` of the recording's state files); it returns only when the machine stops it
// (the viewer leaves, the window closes).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "recording/recorded_files.h"
#include "recording/recording.h"
#include "recording/replay_controls.h"
#include "recording/replay_index.h"
#include "recording/replay_position.h"
#include "recording/replayer.h"

class ReplayWatch {
  public:
    ReplayWatch(const platform::Recording& recording, std::function<void()> program,
                const platform::ReplayDirectory& directory, platform::ReplayControls& controls);

    // Where the replay is first shown from (its start when not said). When it cannot be (a
    // wave it never reaches, a time past its end), `why_not` is told why once the replay has
    // been read through.
    void start_at(const platform::ReplayPosition& position,
                  std::function<void(const std::string&)> why_not = {}) {
        start_ = position;
        why_not_ = std::move(why_not);
    }

    void run();

    // How the replay went when read through: exact, or out of step (where and what); out of
    // step too when a run after it went out of step.
    platform::Replayer::Outcome outcome() const { return outcome_; }
    const std::string& message() const { return message_; }
    // Why the replay was not first shown from where it was asked to be (a wave it never
    // reaches, a time past its end); empty when it was.
    const std::string& start_note() const { return start_note_; }
    const platform::ReplayIndex& index() const { return index_; }

  private:
    // One run of the program from its start, passing over the run to `target` (when reading it
    // through, to its end); where the viewer asked to go back to, when it stopped for that.
    std::optional<std::int64_t> run_once(std::int64_t target, bool reading_through);
    std::int64_t start_time();

    const platform::Recording& recording_;
    std::function<void()> program_;
    const platform::ReplayDirectory& directory_;
    platform::ReplayControls& controls_;
    std::optional<platform::ReplayPosition> start_;
    platform::ReplayIndex index_;
    platform::Replayer::Outcome outcome_ = platform::Replayer::Outcome::cut_short;
    std::string message_;
    std::string start_note_;
    std::function<void(const std::string&)> why_not_;
    int runs_ = 0;
};
