#pragma once
// Where the game's times land among a sound device's samples, and the game's pace that keeps
// them landing just ahead of the device.
//
// The mapping is fixed (one sample is 1/48000 s of game time), so tone and frame lengths are
// exact to the sample; instead the game's pace follows the device: each look at the device
// measures how far from the wanted sample a change made now would land, and nudges the pace.

#include <cstdint>

#include "platform/host/game_pace.h"

namespace platform {

class SoundTimeline {
  public:
    static constexpr int sample_rate = 48000;

    explicit SoundTimeline(GamePace& pace) : pace_(pace) {}

    // A look at the device at clock time `now`: a change made now should land at sample
    // position `wanted`.
    void follow(double wanted, std::int64_t now);
    // The sample position of a game time.
    double position_of(std::int64_t time) const;
    // The device starts again (after a rest): the next look maps the game's time afresh.
    void restart() { started_ = false; }
    bool started() const { return started_; }

  private:
    GamePace& pace_;
    bool started_ = false;
    double epoch_ = 0;  // the game time of sample position 0, in nanoseconds
    double lead_ = 0;   // how far the game runs ahead of where it should, in samples, smoothed
};

}  // namespace platform
