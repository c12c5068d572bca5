#pragma once
// The speaker's sound as the virtual machine hears it: every change of its frequency, stamped
// with the virtual time, rendered as a square wave at 48000 Hz.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

class SpeakerRecording {
  public:
    static constexpr int sample_rate = 48000;
    static constexpr std::int16_t level = 16384;  // half of full scale

    void change(std::int64_t time, double frequency);
    // Samples from the start to `end` (nanoseconds). Each wave starts high at its change;
    // frequencies a 48 kHz output cannot carry are silence.
    std::vector<std::int16_t> render(std::int64_t end) const;

    // The first sample at or after a time.
    static std::int64_t sample_at(std::int64_t nanoseconds);

  private:
    struct Change {
        std::int64_t time;
        double frequency;
    };
    std::vector<Change> changes_;
};

// A 16-bit mono WAV file, written whole by a temporary file and a rename (as every file the
// simulator writes); false when it could not be, or the sound is too long for the format.
bool write_wav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
               int sample_rate);

}  // namespace platform
