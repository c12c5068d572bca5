/*
 * Plays the speaker through an SDL device whose callback, on SDL's own thread, asks SpeakerOutput
 * for samples at the machine's current time. The wave is mono; on a device with more channels it
 * is made once in `mono_` and copied to each. The speaker is held by reference and must outlive
 * this object.
 */
#include "platform/sdl/audio.h"

#include <string>

namespace platform {

Audio::Audio(SpeakerOutput& speaker, std::function<std::int64_t()> clock, int frames)
    : speaker_(speaker), clock_(std::move(clock)) {
    SDL_AudioSpec want{};
    want.freq = SpeakerOutput::sample_rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(frames);
    want.callback = &Audio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Only the channel count may differ from the request; SDL converts the rest, so the callback
    // can rely on 32-bit floats at the requested rate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) throw AudioError(std::string("no sound device: ") + SDL_GetError());
    channels_ = have.channels;
    // Room for four callbacks' worth of frames, so that the audio thread normally need not
    // allocate.
    if (channels_ > 1) mono_.resize(static_cast<std::size_t>(have.samples) * 4);
    // A device opens paused; starting it last means the callback finds `channels_` and `mono_`
    // ready.
    SDL_PauseAudioDevice(device_, 0);
}

Audio::~Audio() {
    SDL_CloseAudioDevice(device_);
}

void Audio::callback(void* self, Uint8* stream, int bytes) {
    auto& audio = *static_cast<Audio*>(self);
    float* out = reinterpret_cast<float*>(stream);
    // With two channels, 3840 bytes are 960 floats, or 480 frames.
    const int frames = bytes / static_cast<int>(sizeof(float)) / audio.channels_;
    if (audio.channels_ == 1) {
        audio.speaker_.fill(out, frames, audio.clock_());
        return;
    }
    if (static_cast<int>(audio.mono_.size()) < frames) audio.mono_.resize(frames);
    audio.speaker_.fill(audio.mono_.data(), frames, audio.clock_());
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < audio.channels_; ++channel)
            out[frame * audio.channels_ + channel] = audio.mono_[frame];
}

}  // namespace platform
