#include "platform/speaker_output.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr double nanoseconds_per_sample = 1e9 / SpeakerOutput::sample_rate;
// How the pace follows the device: the share of a new measurement of the lead taken into its
// smoothed value each callback, the change of rate for each sample of lead, the greatest
// change, and the lead beyond which the mapping jumps instead (after a stall of the device).
constexpr double lead_smoothing = 0.1;
constexpr double rate_per_sample = 1e-4;
constexpr double largest_rate_change = 0.1;
constexpr double largest_lead = 0.1 * SpeakerOutput::sample_rate;

float one_pole(double cutoff_hz, bool high_pass) {
    const double rc = 1 / (2 * std::numbers::pi * cutoff_hz);
    const double dt = 1.0 / SpeakerOutput::sample_rate;
    return static_cast<float>(high_pass ? rc / (rc + dt) : dt / (rc + dt));
}

}  // namespace

SpeakerOutput::SpeakerOutput(GamePace& pace, int volume_percent)
    : pace_(pace), synth_(sample_rate, full_level * static_cast<float>(volume_percent) / 100) {}

void SpeakerOutput::change(std::int64_t time, double frequency, std::int64_t made_at) {
    std::lock_guard guard(lock_);
    pending_.push_back({time, frequency, made_at});
    silent_since_.store(-1);
}

bool SpeakerOutput::has_pending() {
    std::lock_guard guard(lock_);
    return !pending_.empty();
}

double SpeakerOutput::position_of(std::int64_t time) const {
    return (static_cast<double>(time) - epoch_) / nanoseconds_per_sample;
}

void SpeakerOutput::follow_device(int count, std::int64_t now) {
    const auto game_now = static_cast<double>(pace_.game_time(now));
    // Where a change made now should land: just past what this call generates.
    const double wanted = static_cast<double>(synth_.position() + count + headroom_samples);
    const double lead = (game_now - epoch_) / nanoseconds_per_sample - wanted;
    if (!started_ || std::abs(lead) > largest_lead) {
        epoch_ = game_now - wanted * nanoseconds_per_sample;
        lead_ = 0;
        started_ = true;
    } else {
        lead_ += (lead - lead_) * lead_smoothing;
    }
    const double rate =
        1 - std::clamp(lead_ * rate_per_sample, -largest_rate_change, largest_rate_change);
    pace_.set_rate(rate, now);
}

void SpeakerOutput::fill(float* out, int count, std::int64_t now) {
    follow_device(count, now);
    {
        std::lock_guard guard(lock_);
        taken_.swap(pending_);
    }
    for (const Change& change : taken_) {
        synth_.change(position_of(change.time), change.frequency);
        if (measuring_) awaiting_.emplace_back(position_of(change.time), change.made_at);
    }
    taken_.clear();
    synth_.render(out, count);
    filter(out, count);
    if (measuring_) note_latencies(now);
    const bool quiet =
        synth_.silent() && low_pass_output_ == 0 && high_pass_output_ == 0 && !has_pending();
    if (!quiet)
        silent_since_.store(-1);
    else if (silent_since_.load() < 0)
        silent_since_.store(now);
}

void SpeakerOutput::note_latencies(std::int64_t now) {
    const auto rendered = static_cast<double>(synth_.position());
    std::size_t kept = 0;
    for (const auto& [position, time] : awaiting_) {
        if (position < rendered)
            latencies_.push_back(now - time);
        else
            awaiting_[kept++] = {position, time};
    }
    awaiting_.resize(kept);
}

void SpeakerOutput::filter(float* samples, int count) {
    static const float high = one_pole(120, true);
    static const float low = one_pole(4300, false);
    // At rest, silence stays silence.
    if (high_pass_input_ == 0 && high_pass_output_ == 0 && low_pass_output_ == 0 &&
        std::all_of(samples, samples + count, [](float x) { return x == 0; }))
        return;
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
