/*
 * Turns a list of speaker frequency changes into 16-bit samples and packs samples into a WAV file.
 * change() only appends; render() does the work later, letting each entry sound until the next
 * one's sample, so changes must be added in time order. sample_at() maps every time to a sample,
 * which makes neighbouring notes meet without gap or overlap. write_wav() builds the whole file in
 * memory and hands it to replace_file().
 */
#include "platform/virtual/speaker_recording.h"

#include <cmath>
#include <string_view>

#include "platform/atomic_file.h"

namespace platform {

void SpeakerRecording::change(std::int64_t time, double frequency) {
    changes_.push_back({time, frequency});
}

// Adding 124,999 before the division rounds up: 20,833 ns gives sample 1, while 20,834 ns gives
// sample 2.
std::int64_t SpeakerRecording::sample_at(std::int64_t nanoseconds) {
    // sample_rate / 1e9 is exactly 6 / 125000
    return (nanoseconds * 6 + 124'999) / 125'000;
}

std::vector<std::int16_t> SpeakerRecording::render(std::int64_t end) const {
    // Everything starts as silence, so the loop below can skip a change it cannot sound.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(sample_at(end)), 0);
    const auto total = static_cast<std::int64_t>(samples.size());
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        const double frequency = changes_[i].frequency;
        if (frequency <= 0 || frequency >= sample_rate / 2.0) continue;
        const std::int64_t first = sample_at(changes_[i].time);
        const std::int64_t last =
            i + 1 < changes_.size() ? std::min(sample_at(changes_[i + 1].time), total) : total;
        const double cycles_per_sample = frequency / sample_rate;
        for (std::int64_t s = first; s < last; ++s) {
            // The phase is worked out afresh from the wave's first sample, so rounding errors do
            // not add up. At 12,000 Hz the cycle runs 0, 0.25, 0.5, 0.75: two samples high, two
            // low.
            const double cycle = static_cast<double>(s - first) * cycles_per_sample;
            samples[static_cast<std::size_t>(s)] = cycle - std::floor(cycle) < 0.5 ? level : -level;
        }
    }
    return samples;
}

namespace {
// Low byte first, as WAV requires on any host: 0x1234 becomes 34 12.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put_u16(out, static_cast<std::uint16_t>(value >> 16));
}
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}
}  // namespace

bool write_wav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
               int sample_rate) {
    // The header's sizes are 32 bits: 12 hours at 48 kHz.
    if (samples.size() > (0xFFFF'FFFFu - 36) / 2) return false;
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> wav;
    wav.reserve(44 + data_bytes);
    put_text(wav, "RIFF");
    // Counts what follows these first 8 bytes: 36 more of header, then the samples.
    put_u32(wav, 36 + data_bytes);
    put_text(wav, "WAVEfmt ");
    put_u32(wav, 16);
    put_u16(wav, 1);  // PCM
    put_u16(wav, 1);  // mono
    put_u32(wav, static_cast<std::uint32_t>(sample_rate));
    put_u32(wav, static_cast<std::uint32_t>(sample_rate * 2));
    put_u16(wav, 2);
    put_u16(wav, 16);
    put_text(wav, "data");
    put_u32(wav, data_bytes);
    for (const std::int16_t sample : samples)
        put_u16(wav, static_cast<std::uint16_t>(sample));
    return replace_file(path, wav);
}

}  // namespace platform
