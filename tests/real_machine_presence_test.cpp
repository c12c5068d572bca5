// The window's machine while a seek of a watched replay passes over the run unseen: its delays
// leave the game clock where it was (they take no time), nothing reaches the speaker or the
// terminal, and seen and heard again it sounds the tone of that moment.

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime.h"
#include "platform/sdl/real_machine.h"

namespace {

TEST(RealMachinePresence, UnseenItPassesOverDelaysSoundingAndPrintingNothing) {
    platform::RealMachine machine(platform::MachineSetup{});
    std::vector<double> tones;
    machine.connect_speaker(
        [&tones](std::int64_t, double frequency, std::int64_t) { tones.push_back(frequency); });
    testing::internal::CaptureStdout();
    machine.run([&machine] {
        platform::sound(440);
        machine.set_presence(platform::Presence::unseen);
        const std::int64_t clock = machine.game_clock();
        for (int frame = 0; frame < 1500; ++frame) {  // a minute of frames
            platform::sound(frame % 2 ? 880 : 0);
            platform::delay_units(400);
        }
        platform::console_printf("passed over ");
        EXPECT_EQ(machine.game_clock(), clock) << "the delays took the game's time";
        machine.set_presence(platform::Presence::seen);
        platform::console_printf("shown");
        machine.set_presence(platform::Presence::seen_and_heard);
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown");
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_NEAR(tones[0], 440, 1);
    EXPECT_EQ(tones[1], 0) << "silent once unseen";
    EXPECT_NEAR(tones[2], 880, 1) << "heard again, the tone of the moment";
}

}  // namespace
