#pragma once
// The sound device as the real machine keeps it: open while the speaker sounds, resting after
// a long silence (its callbacks would cost a waiting screen more than everything else), and
// woken by the next change of the speaker.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/host/speaker_output.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/real_machine.h"

namespace platform {

class SoundDevice {
  public:
    // `wake` is called (on the game's thread, once a rest) when a change waits for the
    // device; it should make the hardware's thread call `look_after` soon.
    SoundDevice(RealMachine& machine, SpeakerOutput& speaker, std::function<void()> wake);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Opens the device and connects the speaker to it; false (the reason on standard error)
    // when there is none: the game plays silently.
    bool start();
    // The hardware's thread, now and then: lets the device rest, or wakes it.
    void look_after();
    void stop() { audio_.reset(); }
    // While nobody watches the window the device may take longer between callbacks: fewer
    // wake-ups, and a later tone nobody can see is late. Reopens a device that is open.
    void set_watched(bool watched);

  private:
    bool open();

    RealMachine& machine_;
    SpeakerOutput& speaker_;
    std::function<void()> wake_;
    std::unique_ptr<Audio> audio_;
    std::atomic<bool> resting_{false};
    std::atomic<bool> wake_announced_{false};
    bool watched_ = true;
};

}  // namespace platform
