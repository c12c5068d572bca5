#pragma once
// korvanex-sim --replay FILE --video CLIP: the stretch of the replay as a video with its sound,
// made by the ffmpeg program. The replay runs twice: first headless to its end (or the
// stretch's), which finds where the stretch lies, hears every tone and proves the replay exact;
// then again, handing ffmpeg every frame of the stretch as the crisp scaler draws it, while the
// sound, known whole by then, is made as fast as ffmpeg takes it.

#include <ostream>

#include "app/simulator.h"

// Throws UsageError for clip options that do not go with the others.
void check_video_clip_options(const SimulatorOptions& options);

// Makes the clip. The status: 0 when it was made, 2 when it could not be (why, in one line on
// `errors`), 3 when the replay went out of step.
int make_video_clip(const SimulatorOptions& options, std::ostream& errors);
