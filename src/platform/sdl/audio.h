#pragma once
// The sound device: the speaker's wave at 48000 Hz, 10 ms a callback while the window is
// watched; a longer one while it is hidden, when nobody sees what a tone should go with.

#include <SDL.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/host/speaker_output.h"

namespace platform {

class AudioError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Audio {
  public:
    static constexpr int frames_per_callback = 480;
    static constexpr int frames_per_unwatched_callback = 8192;

    // Starts the device, or throws AudioError with the reason. `clock` is the machine's time.
    Audio(SpeakerOutput& speaker, std::function<std::int64_t()> clock,
          int frames = frames_per_callback);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

  private:
    static void callback(void* self, Uint8* stream, int bytes);

    SpeakerOutput& speaker_;
    std::function<std::int64_t()> clock_;
    SDL_AudioDeviceID device_ = 0;
    int channels_ = 1;
    std::vector<float> mono_;
};

}  // namespace platform
