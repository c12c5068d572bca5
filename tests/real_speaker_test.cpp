// The window's sound: the PC speaker's square wave, played against sound devices of every pace.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/deadline_clock.h"
#include "platform/host/game_pace.h"
#include "platform/host/speaker_output.h"
#include "platform/host/square_wave_synth.h"
#include "platform/runtime.h"
#include "platform/sdl/audio.h"
#include "test_machine.h"

namespace {

// Where the synth's output is clearly sounding: more than half the level.
std::pair<int, int> sounding_span(const std::vector<float>& samples) {
    // Both ends are inclusive, and {-1, -1} means that nothing sounded.
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(samples.size()); ++i)
        if (std::abs(samples[static_cast<std::size_t>(i)]) > 0.5f) {
            // The first index is set once, while the last keeps moving; dips below the level
            // between them, as the wave crosses zero, do not split the span.
            if (first < 0) first = i;
            last = i;
        }
    return {first, last};
}

// Changes are placed at sample positions counted from the start of the stream, and a frequency of
// 0 ends the tone. Held for 480 samples from 1000, it must sound from 1000 to 1479.
TEST(RealSpeaker, AToneHeldForNSamplesSoundsForNSamples) {
    for (const int held : {480, 1000, 1921}) {
        platform::SquareWaveSynth synth(48000, 1.0f);
        synth.change(1000, 440);
        synth.change(1000 + held, 0);
        std::vector<float> samples(4000);
        synth.render(samples.data(), 1500);
        // Rendering goes on where the first call stopped. The two longer tones cross this boundary
        // at sample 1500, and the shortest ends before it.
        synth.render(samples.data() + 1500, 2500);  // buffer sizes do not matter
        const auto [first, last] = sounding_span(samples);
        EXPECT_EQ(first, 1000) << "held " << held;
        EXPECT_EQ(last, 1000 + held - 1) << "held " << held;
        // Band-limited edges ring a little, but only within half a kernel of the tone.
        for (int i = 0; i < 4000; ++i) {
            // Beyond 8 samples from either edge the output must be exactly zero, not merely quiet:
            // for 480 samples held, before 992 and after 1488.
            if (i < 1000 - 8 || i > 1000 + held + 8) {
                ASSERT_EQ(samples[static_cast<std::size_t>(i)], 0.0f) << "sample " << i;
            }
        }
    }
}

TEST(RealSpeaker, UltrasonicTonesAndAClosedGateAreSilence) {
    platform::SquareWaveSynth synth(48000, 1.0f);
    // 30000 Hz is above half of the 48000 Hz sample rate, so such samples cannot carry it.
    synth.change(0, 30000);
    std::vector<float> samples(2000);
    synth.render(samples.data(), 2000);
    EXPECT_EQ(sounding_span(samples).first, -1);

    TestMachine t;
    // 1193182 / 2'000'000 is 0 in whole numbers, and the timer takes a divisor of 0 as 65536,
    // which gives about 18.2 Hz instead of silence.
    t.run([] { platform::sound(2'000'000); });  // a divisor of 0 counts 65536
    EXPECT_NEAR(t.machine.speaker.frequency(), 1193182.0 / 65536, 1e-9);
    t.run([] { platform::sound(0); });
    EXPECT_EQ(t.machine.speaker.frequency(), 0.0);
}

// The default speed: 400 delay units of 100 us, a frame of 40 ms, 25 frames a second; at the
// device's 48000 samples a second a frame is 1920 samples long.
constexpr std::int64_t frame_length = 40'000'000;
constexpr int frames_per_second = 25;
constexpr std::int64_t frame_samples = platform::SpeakerOutput::sample_rate / frames_per_second;

// A minute of play against a sound device whose clock runs off the computer's: the game
// wakes late at random, sounds a tone every other frame, and the device takes `frames` samples
// a callback at its own pace.
struct DeviceRun {
    std::vector<float> samples;
    std::vector<std::int64_t> latencies;
    // Times the deadline clock gave up its deadlines and started again; the tests require 0.
    std::int64_t restarts = 0;
    // The pace's estimate of the device's speed against the computer's clock, 1 when they agree.
    double final_rate = 0;
};

DeviceRun play_against_device(double device_speed, double seconds, int frames) {
    platform::GamePace pace;
    platform::DeadlineClock clock;
    platform::SpeakerOutput output(pace);
    output.measure_latency();
    DeviceRun run;
    const double callback_period =
        frames * 1e9 / platform::SpeakerOutput::sample_rate / device_speed;
    std::vector<float> block(frames);
    std::uint32_t noise = 12345;
    double next_callback = 0;
    std::int64_t wake = 1'000'000;
    std::int64_t deadline = clock.begin_delay(frame_length, pace.game_time(wake));
    bool sounding = false;
    for (int frame = 0; frame < seconds * frames_per_second;) {
        noise = noise * 1664525u + 1013904223u;
        const std::int64_t jitter = (noise >> 8) % 2'500'000;  // a late wake-up, up to 2.5 ms
        const std::int64_t game_wake = pace.clock_time(deadline) + jitter;
        if (next_callback < static_cast<double>(game_wake)) {
            const auto now = static_cast<std::int64_t>(next_callback) + jitter / 4;
            output.fill(block.data(), frames, now);
            run.samples.insert(run.samples.end(), block.begin(), block.end());
            next_callback += callback_period;
            continue;
        }
        sounding = !sounding;
        output.change(clock.stamp(pace.game_time(game_wake)), sounding ? 1000 : 0, game_wake);
        // The frame's work takes 0.3 ms before its delay begins.
        deadline = clock.begin_delay(frame_length, pace.game_time(game_wake + 300'000));
        ++frame;
    }
    run.latencies = output.latencies();
    run.restarts = clock.restarts();
    run.final_rate = pace.rate();
    return run;
}

// Where each tone starts after a silence of more than 10 ms (480 samples): the first sample
// clearly sounding.
std::vector<std::int64_t> onsets(const std::vector<float>& samples) {
    std::vector<std::int64_t> found;
    // Counts the samples since the last audible one. A 1000 Hz wave crosses zero every 24 samples,
    // far fewer than 480, so a tone is not split into several onsets.
    std::int64_t quiet = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 0.05f) {
            if (quiet > 480) found.push_back(static_cast<std::int64_t>(i));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return found;
}

TEST(RealSpeaker, FrameLengthsAreExactToTheSampleAndTheSoundKeepsUpWithAnyDevice) {
    struct Case {
        const char* window;
        int frames;  // a callback's samples
        double device_speed;
        // Whether each tone must reach the device within a frame: the hidden window's long
        // callbacks (170 ms) are late for what nobody sees.
        bool prompt;
    };
    constexpr int watched = platform::Audio::frames_per_callback;
    constexpr int hidden = platform::Audio::frames_per_unwatched_callback;
    const Case cases[] = {
        {"watched", watched, 1.0, true},  {"watched", watched, 0.99, true},
        {"watched", watched, 1.01, true}, {"watched", watched, 1.0 / 1.025, true},
        {"hidden", hidden, 1.0, false},   {"hidden", hidden, 0.99, false},
        {"hidden", hidden, 1.01, false},
    };
    for (const Case& c : cases) {
        const std::string what =
            std::string(c.window) + " window, device speed " + std::to_string(c.device_speed);
        const DeviceRun run = play_against_device(c.device_speed, 60, c.frames);
        const std::vector<std::int64_t> starts = onsets(run.samples);
        // The minute's 750 tones, but for the last, which may wait for its callback: the
        // lengths below cover the whole run.
        ASSERT_GT(starts.size(), 700u) << what;
        EXPECT_EQ(run.restarts, 0) << what << ": the game fell behind its deadlines";
        // A tone every other frame: each starts two frames after the one before, to the sample.
        for (std::size_t i = 1; i < starts.size(); ++i)
            ASSERT_EQ(starts[i] - starts[i - 1], 2 * frame_samples) << what << ", tone " << i;
        EXPECT_NEAR(run.final_rate, c.device_speed, 0.002) << what;
        if (!c.prompt) continue;
        // From `sound` to the device within 30 ms, 99 times in 100, and always within a frame.
        std::vector<std::int64_t> latencies = run.latencies;
        ASSERT_FALSE(latencies.empty()) << what;
        std::sort(latencies.begin(), latencies.end());
        EXPECT_LT(latencies[latencies.size() * 99 / 100], 30'000'000) << what;
        EXPECT_LT(latencies.back(), frame_length) << what;
    }
}

}  // namespace
