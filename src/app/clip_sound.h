#pragma once
// The speaker's sound over a stretch of a run, as the window renders it: the square wave with
// band-limited edges, through the speaker's filter, at the window's full volume; one channel of
// 32-bit floats at 48000 samples a second, made a piece at a time as it is asked for.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/speaker_filter.h"
#include "platform/host/square_wave_synth.h"

class ClipSound {
  public:
    static constexpr int sample_rate = 48000;
    struct Tone {
        std::int64_t time;  // the machine's, nanoseconds
        double frequency;   // 0: silence
    };

    // `samples` samples from the machine's time `start` on, of the speaker that changed to
    // each of `tones` (in the order of their times) at its time.
    ClipSound(const std::vector<Tone>& tones, std::int64_t start, std::uint64_t samples);

    // The next piece's bytes, valid until the next call; none once all of it was given.
    std::span<const std::uint8_t> next();

  private:
    // Renders the next piece, of the lead-in or of the stretch; how many samples.
    std::uint64_t render();

    std::uint64_t lead_in_;  // samples rendered before the start, so that a tone under way
                             // there sounds as it would have
    std::uint64_t total_;
    std::uint64_t rendered_ = 0;
    platform::SquareWaveSynth synth_;
    platform::SpeakerFilter filter_{sample_rate};
    std::vector<float> piece_;
};
