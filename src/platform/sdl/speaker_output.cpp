/*
 * Turns stamped frequency changes into filtered samples. change only queues; fill corrects the
 * clock mapping, takes the queue, places each change in the synth, then renders and filters. lock_
 * guards pending_ alone: the epoch, the synth and the filter's state are used without it, so fill
 * must not run on two threads at once.
 */
#include "platform/sdl/speaker_output.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr double nanoseconds_per_sample = 1e9 / SpeakerOutput::sample_rate;
// How quickly the mapping follows the device's clock, and how far off it may get before it
// jumps (after a stall of the device, say).
constexpr double clock_following = 0.02;
constexpr double largest_clock_error = 50e6;

// The factor of a first-order filter, from its time constant and the sample's length: 120 Hz
// high-pass gives about 0.985, 4300 Hz low-pass about 0.36.
float one_pole(double cutoff_hz, bool high_pass) {
    const double rc = 1 / (2 * std::numbers::pi * cutoff_hz);
    const double dt = 1.0 / SpeakerOutput::sample_rate;
    return static_cast<float>(high_pass ? rc / (rc + dt) : dt / (rc + dt));
}

}  // namespace

SpeakerOutput::SpeakerOutput() : synth_(sample_rate, level) {}

void SpeakerOutput::change(std::int64_t time, double frequency) {
    std::lock_guard guard(lock_);
    pending_.push_back({time, frequency});
}

double SpeakerOutput::position_of(std::int64_t time) const {
    return (static_cast<double>(time) - epoch_) / nanoseconds_per_sample;
}

void SpeakerOutput::follow_device_clock(int count, std::int64_t now) {
    // A change made now lands just past what this call generates.
    const double ahead = static_cast<double>(synth_.position() + count +
                                             SquareWaveSynth::kernel_width / 2 + safety_samples);
    // Solves position_of(now) = ahead for the epoch.
    const double ideal = static_cast<double>(now) - ahead * nanoseconds_per_sample;
    if (!started_ || std::abs(ideal - epoch_) > largest_clock_error) {
        epoch_ = ideal;
        started_ = true;
    } else {
        // Takes a fiftieth of the error per call: 1 ms off moves the epoch by 20 us, about one
        // sample.
        epoch_ += (ideal - epoch_) * clock_following;
    }
}

void SpeakerOutput::fill(float* out, int count, std::int64_t now) {
    follow_device_clock(count, now);
    {
        std::lock_guard guard(lock_);
        // Swapping holds the lock only for a moment, and gives the game's thread the vector
        // emptied by the last call, its memory ready for reuse.
        taken_.swap(pending_);
    }
    for (const Change& change : taken_) {
        synth_.change(position_of(change.time), change.frequency);
        if (measuring_) awaiting_.emplace_back(position_of(change.time), change.time);
    }
    taken_.clear();
    synth_.render(out, count);
    filter(out, count);
    if (measuring_) note_latencies(now);
}

void SpeakerOutput::note_latencies(std::int64_t now) {
    const auto rendered = static_cast<double>(synth_.position());
    std::size_t kept = 0;
    for (const auto& [position, time] : awaiting_) {
        // Changes not yet rendered move to the front in their order. kept never passes the entry
        // being read, so none is overwritten unread.
        if (position < rendered)
            latencies_.push_back(now - time);
        else
            awaiting_[kept++] = {position, time};
    }
    awaiting_.resize(kept);
}

// The filter's state carries over between calls, so a tone crosses the edge of a buffer without a
// jump.
void SpeakerOutput::filter(float* samples, int count) {
    static const float high = one_pole(120, true);
    static const float low = one_pole(4300, false);
    for (int i = 0; i < count; ++i) {
        const float x = samples[i];
        high_pass_output_ = high * (high_pass_output_ + x - high_pass_input_);
        high_pass_input_ = x;
        low_pass_output_ += low * (high_pass_output_ - low_pass_output_);
        // Let silence be silence, not a tail of ever smaller (and ever slower) numbers.
        if (std::abs(low_pass_output_) < 1e-9f && std::abs(high_pass_output_) < 1e-9f)
            low_pass_output_ = high_pass_output_ = 0;
        samples[i] = low_pass_output_;
    }
}

}  // namespace platform
