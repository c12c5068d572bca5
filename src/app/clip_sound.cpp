/*
 * Hands the synth the speaker's changes when it is built, then renders on demand. next() first
 * renders and drops the lead-in, at most a second, so that synth and filter reach the stretch as
 * the earlier sound left them. After that each call gives one piece from the shared buffer, until
 * the total is reached.
 */
#include "app/clip_sound.h"

#include <algorithm>

#include "platform/host/speaker_output.h"

namespace {

constexpr std::uint64_t piece_samples = 4800;  // a tenth of a second
constexpr std::uint64_t longest_lead_in = ClipSound::sample_rate;

double sample_position(std::int64_t nanoseconds) {
    return static_cast<double>(nanoseconds) * ClipSound::sample_rate / 1e9;
}

}  // namespace

ClipSound::ClipSound(const std::vector<Tone>& tones, std::int64_t start, std::uint64_t samples)
    : lead_in_(std::min(static_cast<std::uint64_t>(sample_position(start)), longest_lead_in)),
      total_(lead_in_ + samples),
      synth_(sample_rate, platform::SpeakerOutput::full_level),
      piece_(piece_samples) {
    static_assert(sample_rate == platform::SpeakerOutput::sample_rate);
    // Sample position 0 is the lead-in's start; what sounds there began before it.
    const auto position = [&](const Tone& tone) {
        return sample_position(tone.time - start) + static_cast<double>(lead_in_);
    };
    std::size_t next = 0;
    // Of the changes at or before position 0 only the last matters, as it is what sounds there.
    // For a start at 3 s the lead-in is 48000 samples, so a change at 1.5 s lies at -24000 and
    // goes in at 0.
    while (next + 1 < tones.size() && position(tones[next + 1]) <= 0)
        ++next;
    if (next < tones.size() && position(tones[next]) <= 0)
        synth_.change(0, tones[next++].frequency);
    for (; next < tones.size(); ++next)
        synth_.change(position(tones[next]), tones[next].frequency);
}

std::uint64_t ClipSound::render() {
    // Stopping at the lead-in's end keeps dropped samples and wanted ones out of the same piece.
    const std::uint64_t end = rendered_ < lead_in_ ? lead_in_ : total_;
    const auto count = static_cast<int>(std::min(piece_samples, end - rendered_));
    synth_.render(piece_.data(), count);
    filter_.apply(piece_.data(), count);
    rendered_ += static_cast<std::uint64_t>(count);
    return static_cast<std::uint64_t>(count);
}

std::span<const std::uint8_t> ClipSound::next() {
    while (rendered_ < lead_in_)
        render();
    if (rendered_ >= total_) return {};
    const std::uint64_t count = render();
    return {reinterpret_cast<const std::uint8_t*>(piece_.data()), count * sizeof(float)};
}
