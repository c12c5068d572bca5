// The page's speaker, built on its own for the audio worklet, where the sound is made: the same
// square wave and filter as the window's. The game's thread sends it each change of the speaker
// with the sample it lands at; the worklet renders the samples as the device asks for them.

#include <algorithm>
#include <vector>

#include "platform/host/speaker_filter.h"
#include "platform/host/speaker_output.h"
#include "platform/host/square_wave_synth.h"

namespace {

platform::SquareWaveSynth synth(platform::SpeakerOutput::sample_rate,
                                platform::SpeakerOutput::full_level);
platform::SpeakerFilter filter(platform::SpeakerOutput::sample_rate);
std::vector<float> samples;

}  // namespace

extern "C" {

// From sample position `at` on, the speaker sounds `frequency` (0: silent); where it lands,
// which is later than `at` when the change came too late for it.
__attribute__((used)) double korvanex_speaker_change(double at, double frequency) {
    return synth.change(at, frequency);
}

// The next `count` samples.
__attribute__((used)) const float* korvanex_speaker_render(int count) {
    samples.resize(static_cast<std::size_t>(std::max(count, 0)));
    synth.render(samples.data(), count);
    filter.apply(samples.data(), count);
    return samples.data();
}

// The sample position of the next sample rendered.
__attribute__((used)) double korvanex_speaker_position() {
    return static_cast<double>(synth.position());
}

}  // extern "C"
