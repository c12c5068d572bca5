#pragma once
// What the simulator's --video makes: a clip of a stretch of a replayed game, with its sound.
//
//   --video FILE.webm | FILE.mp4   the clip: WebM (VP9 and Opus) or MP4 (H.264 and AAC)
//   --from PLACE, --to PLACE       its stretch (the whole run when not given): 330, 5:30,
//                                  1:02:03.5 or wave:30
//   --video-size WIDTHxHEIGHT      its frames (960x720)
//   --video-lossless               the picture kept exactly

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "recording/replay_position.h"

struct VideoClipOptions {
    std::optional<std::filesystem::path> file;
    bool mp4 = false;  // the file is named .mp4: else .webm
    std::optional<platform::ReplayPosition> from, to;
    std::string from_text, to_text;  // as given
    int width = 960, height = 720;
    bool size_given = false;
    bool lossless = false;
};

// Reads the clip's option at arguments[i] and its value, moving `i` past them: false when it is
// none of the clip's. Throws UsageError for a value it takes no such thing as.
bool read_video_clip_option(const std::vector<std::string>& arguments, std::size_t& i,
                            VideoClipOptions& clip);
