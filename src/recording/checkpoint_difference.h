#pragma once
// What differs between a replay's checkpoint and the recorded one, in words: the groups of the
// game's values whose sketches differ, the band of the screen (and the replay's first pixel
// or text cell there), the speaker's change.

#include <string>

#include "platform/machine.h"
#include "recording/recorder.h"
#include "recording/recording.h"

namespace platform {

struct ReplayView {
    const Picture& picture;       // the replay's screen now
    const Picture& picture_then;  // and at the checkpoint before, which was equal
    const HeardAndShown& heard;   // the replay's speaker and console since then
    const StateDigest& state;
};

// Nothing when the checkpoints are equal.
std::string checkpoint_difference(const Checkpoint& seen, const Checkpoint& recorded,
                                  const ReplayView& replay);

}  // namespace platform
