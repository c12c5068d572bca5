#pragma once
// A PC speaker's gentle sound: a high-pass near 120 Hz (the little cone moves no air below it)
// and a low-pass near 4.3 kHz, over the speaker's square wave.

namespace platform {

class SpeakerFilter {
  public:
    explicit SpeakerFilter(int sample_rate);
    void apply(float* samples, int count);
    // Whether nothing of an earlier sound is left in the filter.
    bool at_rest() const {
        return high_pass_input_ == 0 && high_pass_output_ == 0 && low_pass_output_ == 0;
    }

  private:
    const float high_;  // the filters' coefficients
    const float low_;
    float high_pass_input_ = 0;
    float high_pass_output_ = 0;
    float low_pass_output_ = 0;
};

}  // namespace platform
