#pragma once
// The PC speaker's square wave at an audio sample rate, with band-limited edges.
//
// Every change of the speaker is placed at its exact (fractional) sample position, so a tone
// lasts exactly as long as it was held whatever the size of the audio buffers. Each edge of
// the wave is drawn as a windowed-sinc step instead of a jump, which keeps its harmonics below
// half the sample rate: no aliasing whine.

#include <array>
#include <cstdint>
#include <deque>

namespace platform {

class SquareWaveSynth {
  public:
    static constexpr int kernel_width = 16;  // samples an edge spreads over

    SquareWaveSynth(int sample_rate, float amplitude);

    // From sample position `at` on, the speaker sounds `frequency` (0: silent). Positions come
    // in order; one that is already rendered, or too close to be, is moved to the first
    // position still free: the position it took is returned.
    double change(double at, double frequency);
    // The next `count` samples.
    void render(float* out, int count);

    std::int64_t position() const { return cursor_; }
    // Whether everything from here on is silence until the next change.
    bool silent() const {
        return changes_.empty() && steps_.empty() && half_period_ == 0 && output_level_ == 0;
    }

  private:
    struct Change {
        double at;
        double frequency;
    };
    struct Step {
        double at;
        float level;
    };
    static constexpr int ring_size = 1 << 14;

    void generate_edges_before(double horizon);
    void start_wave(double at, double frequency);
    void add_edge(double at, float level);

    const int sample_rate_;
    const float amplitude_;
    std::deque<Change> changes_;
    // The wave as generated so far: its last edge's level, when it started, its half period
    // (0 while silent) and the number of its next edge.
    float level_ = 0;
    double wave_start_ = 0;
    double half_period_ = 0;
    std::int64_t next_edge_ = 1;
    double generated_to_ = 0;
    // What is generated but not yet rendered: the plain level's steps, and the edges'
    // corrections to it.
    std::deque<Step> steps_;
    float output_level_ = 0;
    std::array<float, ring_size> correction_{};
    std::int64_t corrected_to_ = 0;  // the first sample past every correction made
    std::int64_t cursor_ = 0;
};

}  // namespace platform
