/*
 * Runs samples in place through a one-pole high-pass and then a one-pole low-pass. Their state
 * lives on between calls, so a sound split over several buffers comes out as if filtered in one.
 */
#include "platform/host/speaker_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// The coefficient of a resistor-capacitor filter. At 48000 samples a second, 120 Hz high-pass
// gives about 0.985 and 4300 Hz low-pass about 0.36.
float one_pole(double cutoff_hz, bool high_pass, int sample_rate) {
    const double rc = 1 / (2 * std::numbers::pi * cutoff_hz);
    const double dt = 1.0 / sample_rate;
    return static_cast<float>(high_pass ? rc / (rc + dt) : dt / (rc + dt));
}

}  // namespace

SpeakerFilter::SpeakerFilter(int sample_rate)
    : high_(one_pole(120, true, sample_rate)), low_(one_pole(4300, false, sample_rate)) {}

void SpeakerFilter::apply(float* samples, int count) {
    // At rest, silence stays silence.
    if (at_rest() && std::all_of(samples, samples + count, [](float x) { return x == 0; })) return;
    for (int i = 0; i < count; ++i) {
        const float x = samples[i];
        // Needs the previous input, so that is replaced only afterwards; a level that holds steady
        // fades towards zero.
        high_pass_output_ = high_ * (high_pass_output_ + x - high_pass_input_);
        high_pass_input_ = x;
        low_pass_output_ += low_ * (high_pass_output_ - low_pass_output_);
        // Let silence be silence, not a tail of ever smaller (and ever slower) numbers.
        if (std::abs(low_pass_output_) < 1e-9f && std::abs(high_pass_output_) < 1e-9f)
            low_pass_output_ = high_pass_output_ = 0;
        samples[i] = low_pass_output_;
    }
}

}  // namespace platform
