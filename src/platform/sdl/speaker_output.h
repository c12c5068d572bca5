#pragma once
// The speaker's way from the game's thread to the audio callback.
//
// The game stamps every change of the speaker with the machine's time; the callback places each
// at the sample that time maps to, a little over one buffer behind the callback's own time, so
// that a change always reaches the wave before its place is rendered. The mapping follows the
// audio device's clock slowly, so that neither jitter nor drift between the two clocks bends
// a tone's length.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/square_wave_synth.h"

namespace platform {

class SpeakerOutput {
  public:
    static constexpr int sample_rate = 48000;
    static constexpr float level = 0.3f;  // of full scale
    static constexpr int safety_samples = 64;

    SpeakerOutput();

    // The game's thread: from machine time `time` (nanoseconds) on, the speaker sounds
    // `frequency` (0: silent).
    void change(std::int64_t time, double frequency);
    // The audio thread: the next `count` samples, for a callback made at machine time `now`.
    void fill(float* out, int count, std::int64_t now);

    // The sample position that a machine time maps to now.
    double position_of(std::int64_t time) const;

    // For measuring: from now on, note for every change how long after it was made the
    // callback that carries it returned (nanoseconds). Read them once the device has stopped.
    void measure_latency() { measuring_ = true; }
    const std::vector<std::int64_t>& latencies() const { return latencies_; }

  private:
    struct Change {
        std::int64_t time;
        double frequency;
    };

    void follow_device_clock(int count, std::int64_t now);
    void filter(float* samples, int count);
    void note_latencies(std::int64_t now);

    std::mutex lock_;
    std::vector<Change> pending_;
    std::vector<Change> taken_;
    SquareWaveSynth synth_;
    bool started_ = false;
    double epoch_ = 0;  // the machine time of sample position 0, in nanoseconds
    // A speaker's gentle filter: high-pass near 120 Hz, low-pass near 4.3 kHz.
    float high_pass_input_ = 0;
    float high_pass_output_ = 0;
    float low_pass_output_ = 0;
    bool measuring_ = false;
    std::vector<std::pair<double, std::int64_t>> awaiting_;  // position, time of a change
    std::vector<std::int64_t> latencies_;
};

}  // namespace platform
