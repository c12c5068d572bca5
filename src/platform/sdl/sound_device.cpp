/*
 * Keeps the audio device open only while it is needed. The game's thread passes changes to
 * speaker_, and look_after closes the device once speaker_ may rest and reopens it when a change
 * is pending. The threads meet in two atomic flags: resting_ says that a change has to wake the
 * device, wake_announced_ that one has already asked.
 */
#include "platform/sdl/sound_device.h"

#include <iostream>

namespace platform {

SoundDevice::SoundDevice(RealMachine& machine, SpeakerOutput& speaker, std::function<void()> wake)
    : machine_(machine), speaker_(speaker), wake_(std::move(wake)) {}

SoundDevice::~SoundDevice() {
    stop();
}

bool SoundDevice::open() {
    try {
        // The old device's thread must have stopped before the output starts again.
        audio_.reset();
        speaker_.restart();
        audio_ = std::make_unique<Audio>(
            speaker_, [this] { return machine_.now(); },
            watched_ ? Audio::frames_per_callback : Audio::frames_per_unwatched_callback);
        return true;
    } catch (const AudioError& error) {
        std::cerr << "korvanex: " << error.what() << "; playing silently\n";
        return false;
    }
}

bool SoundDevice::start() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::cerr << "korvanex: no sound (" << SDL_GetError() << "); playing silently\n";
        return false;
    }
    if (!open()) return false;
    machine_.connect_speaker([this](std::int64_t time, double frequency, std::int64_t made_at) {
        speaker_.change(time, frequency, made_at);
        // The exchange lets only the first change of a rest call wake_; later ones find the flag
        // set until look_after clears it.
        if (resting_.load() && !wake_announced_.exchange(true)) wake_();
    });
    return true;
}

void SoundDevice::set_watched(bool watched) {
    if (watched == watched_) return;
    watched_ = watched;
    // With no device open only the flag changes, and the next open takes its callback size from
    // it.
    if (audio_) open();
}

void SoundDevice::look_after() {
    if (audio_) {
        if (!speaker_.may_rest(machine_.now())) return;
        audio_.reset();
        // Resting, the device sets no pace.
        machine_.pace().set_rate(1, machine_.now());
        resting_.store(true);
    }
    // A change may have come just before the rest began, and announced nothing.
    if (resting_.load() && speaker_.has_pending()) {
        resting_.store(false);
        wake_announced_.store(false);
        open();
    }
}

}  // namespace platform
