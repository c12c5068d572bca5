#pragma once
// The speaker's way from the game's thread to the audio callback.
//
// The game stamps every change of the speaker with its game clock; the callback places each at
// the sample that game time maps to (the sound's timeline), and each callback nudges the
// game's pace so that a change made now lands a little past what the device has been given.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/host/game_pace.h"
#include "platform/host/sound_timeline.h"
#include "platform/host/speaker_filter.h"
#include "platform/host/square_wave_synth.h"

namespace platform {

class SpeakerOutput {
  public:
    static constexpr int sample_rate = SoundTimeline::sample_rate;
    static constexpr float full_level = 0.3f;  // of full scale, at volume 100
    // How far past the device's last sample a change made now lands: room for a game clock a
    // little behind the present (a late wake-up) and for the callbacks' uneven timing. A change
    // later still sounds as soon as it can: one note starts late, the rhythm goes on.
    static constexpr int headroom_samples =
        6 * sample_rate / 1000 + SquareWaveSynth::kernel_width / 2;
    // After this long a silence the sound device may rest (nanoseconds).
    static constexpr std::int64_t rest_after_silence = 2'000'000'000;

    explicit SpeakerOutput(GamePace& pace, int volume_percent = 100);

    // The game's thread: from game time `time` on, the speaker sounds `frequency` (0: silent);
    // `made_at` is the computer's clock when the game made the change.
    void change(std::int64_t time, double frequency, std::int64_t made_at);
    // The audio thread: the next `count` samples, for a callback made at clock time `now`.
    void fill(float* out, int count, std::int64_t now);

    // Whether the speaker has been silent, with no change waiting, for so long by clock time
    // `now` that the sound device may rest (its callbacks would cost a waiting screen more than
    // everything else).
    bool may_rest(std::int64_t now) const {
        const std::int64_t silent_since = silent_since_.load();
        return silent_since >= 0 && now - silent_since >= rest_after_silence;
    }
    bool has_pending();
    // The device starts again after a rest: the next callback maps the game's time afresh.
    void restart() { timeline_.restart(); }

    // The sample position of a game time.
    double position_of(std::int64_t time) const { return timeline_.position_of(time); }

    // For measuring: from now on, note for every change how long after it was made the
    // callback that carries it returned (nanoseconds). Read them once the device has stopped.
    void measure_latency() { measuring_ = true; }
    const std::vector<std::int64_t>& latencies() const { return latencies_; }

  private:
    struct Change {
        std::int64_t time;
        double frequency;
        std::int64_t made_at;
    };

    void note_latencies(std::int64_t now);

    SoundTimeline timeline_;
    std::mutex lock_;
    std::vector<Change> pending_;
    std::vector<Change> taken_;
    SquareWaveSynth synth_;
    SpeakerFilter filter_{sample_rate};
    std::atomic<std::int64_t> silent_since_{-1};
    bool measuring_ = false;
    std::vector<std::pair<double, std::int64_t>> awaiting_;  // position, when it was made
    std::vector<std::int64_t> latencies_;
};

}  // namespace platform
