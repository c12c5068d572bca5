/*
 * Follows a tone from the program's sound() call to the virtual speaker, and checks it in three
 * places: the timer count with the frequency heard, the trace lines, and the recorded samples.
 * Virtual time moves on through viive(), so the lengths come out exact.
 */
#include <gtest/gtest.h>

#include "input/delay.h"
#include "platform/runtime.h"
#include "test_machine.h"

namespace {

// The count is 1193046 / hz, cut to a whole number and then to its low 16 bits; what is heard is
// 1193182 / count. For 18 Hz, 66280 becomes 66280 - 65536 = 744, heard as 1603.74 Hz.
TEST(Tone, DivisorRule) {
    struct Case {
        std::int32_t hz;
        std::uint16_t count;
        double heard;
    };
    // Small and negative arguments give the tones the 16-bit count makes of them.
    const Case cases[] = {
        {10, 53768, 22.19},    {16, 9029, 132.15},    {17, 4643, 256.99},      {18, 744, 1603.74},
        {-1, 52138, 22.89},    {-10, 11768, 101.39},  {19, 62791, 19.00},      {440, 2711, 440.13},
        {1000, 1193, 1000.15}, {20000, 59, 20223.42}, {1193046, 1, 1193182.0},
    };
    for (const Case& c : cases) {
        TestMachine t;
        t.run([&] { platform::sound(c.hz); });
        EXPECT_EQ(t.machine.speaker.count(), c.count) << "sound(" << c.hz << ")";
        EXPECT_NEAR(t.machine.speaker.frequency(), c.heard, 0.01) << "sound(" << c.hz << ")";
    }
}

TEST(Tone, ZeroSilencesAndTheTraceSaysWhatWasAskedAndHeard) {
    TestMachine t;
    t.run([] {
        platform::sound(0);
        platform::sound(17);
        platform::sound(0);
    });
    EXPECT_EQ(t.machine.speaker.frequency(), 0.0);
    // The low two bits of port 0x61 connect the timer to the speaker; silence clears both.
    EXPECT_EQ(t.machine.speaker.read_port(0x61) & 3, 0);
    const auto lines = t.trace_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"({"t":0.000000,"ev":"tone","hz":0,"freq":0})");
    EXPECT_EQ(lines[1], R"({"t":0.000000,"ev":"tone","hz":17,"freq":256.985})");
    EXPECT_EQ(lines[2], R"({"t":0.000000,"ev":"tone","hz":0,"freq":0})");
}

TEST(Tone, TheRecordingHoldsEachToneExactlyAsLongAsTheProgramDid) {
    platform::VirtualSetup setup;
    setup.record_speaker = true;
    TestMachine t(setup);
    t.run([] {
        viive(10);              // 1 ms of silence: 48 samples
        platform::sound(1000);  // then 40 ms of tone: 1920 samples
        viive(400);
        platform::sound(30000);  // too high for the output: silence
        viive(10);
        platform::sound(0);
        viive(10);
    });
    // Rendering up to the present time includes the silence after the last sound() call. At 48
    // samples a millisecond, 43 ms make 2064 samples.
    const std::vector<std::int16_t> samples = t.machine.speaker_recording().render(t.machine.now());
    ASSERT_EQ(samples.size(), 48u + 1920 + 48 + 48);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool tone = i >= 48 && i < 48 + 1920;
        ASSERT_EQ(samples[i] != 0, tone) << "sample " << i;
    }
    // A square wave that starts high: the first half-period of 1000.15 Hz is 24 samples.
    EXPECT_GT(samples[48], 0);
    // Sample 71 is the last of the high half and sample 72 the first of the low one.
    EXPECT_GT(samples[48 + 23], 0);
    EXPECT_LT(samples[48 + 24], 0);
}

}  // namespace
