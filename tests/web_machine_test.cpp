// The web machine's C++, natively, on a stand-in for the page: how it shares the page's only
// thread, keeps its deadlines, takes the page's keys, feeds and rests the sound device, and asks
// the page to show the screen and keep the files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "input/keyboard.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "platform/runtime.h"
#include "platform/web/web_machine.h"
#include "stand_in_browser.h"
#include "state/game_state.h"
#include "test_machine.h"

namespace {

constexpr platform::KeyUsage space = 0x2C, left_arrow = 0x50;

platform::MachineSetup setup_in(const std::filesystem::path& directory) {
    platform::MachineSetup setup;
    setup.current_directory = directory;
    return setup;
}

// The machine is destroyed before the page and the scratch directory, since members go in reverse
// order of declaration. Keep `machine_` last.
class WebMachine : public ::testing::Test {
  protected:
    // `game` is a global, so without this reset the keys and handlers of one test would still be
    // there in the next.
    void SetUp() override { game = GameState{}; }

    // The machine starts on the page as the test has set it up.
    platform::WebMachine& machine() {
        // Made on first use, so a test can still change `page` before the machine exists. Later
        // calls, also from page events and from inside the program, get the same machine.
        if (!machine_) machine_ = std::make_unique<platform::WebMachine>(setup_in(dir.path()));
        return *machine_;
    }
    // The status is the number given to `platform::exit`, which is how a program tells its test
    // what it saw.
    std::optional<int> run(const std::function<void()>& program) { return machine().run(program); }

    ScratchDirectory dir;
    StandInBrowser page;

  private:
    std::unique_ptr<platform::WebMachine> machine_;
};

TEST_F(WebMachine, FramesEndOnTheirDeadlinesHoweverLateThePagesTimersAre) {
    for (const double overrun : {0.0, 0.7, 3.0}) {
        // A new page for each overrun, so that its clock and `frame_ends` begin afresh.
        StandInBrowser fresh;
        fresh.recording = true;
        fresh.sleep_overrun_ms = overrun;
        platform::WebMachine web(setup_in(dir.path()));
        const double start = fresh.now_ms;
        const std::optional<int> status = web.run([] {
            for (int frame = 0; frame < 50; ++frame)
                platform::delay_units(400);
            platform::exit(0);
        });
        EXPECT_EQ(status, 0);
        ASSERT_EQ(fresh.frame_ends.size(), 50u) << "overrun " << overrun;
        for (std::size_t k = 0; k < 50; ++k) {
            // Deadlines are counted from the start, not from the end of the frame before: 40 ms
            // for the first, 2000 ms for the last. With an overrun of 3 ms, frames timed from each
            // late end would be some 150 ms behind by the fiftieth, while the bound here allows
            // 3.5 ms.
            const double deadline = start + 40.0 * static_cast<double>(k + 1);
            ASSERT_GE(fresh.frame_ends[k], deadline) << "frame " << k << ", overrun " << overrun;
            ASSERT_LT(fresh.frame_ends[k], deadline + overrun + 0.5)
                << "frame " << k << ", overrun " << overrun << ": the frames drift";
        }
    }
}

TEST_F(WebMachine, AProgramThatNeverWaitsStillGivesThePageItsThreadEveryFewMilliseconds) {
    const std::optional<int> status = run([] {
        for (int i = 0; i < 200'000; ++i) {
            // The speaker changes on every round, so the polls can't look like an idle wait for a
            // key.
            platform::sound(i % 2 ? 0 : 440);  // never idle
            platform::poll();
        }
        platform::exit(0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_GT(page.yields, 2);
    EXPECT_LT(page.longest_hold_ms, 5.0) << "the page's thread was kept too long";
    EXPECT_EQ(page.key_waits, 0) << "a busy program was taken for one waiting for a key";
}

TEST_F(WebMachine, AKeyPressedDuringADelayReachesTheProgramAtTheDelaysEnd) {
    struct Case {
        double pressed_ms;
        double sleep_overrun_ms;  // below 0: the page's timer ends early
        bool seen;
    };
    const Case cases[] = {
        {10, 0, true},
        {39.7, -0.5, true},  // while the delay's last half millisecond is waited out on the clock
        {45, 0, false},      // after the delay
    };
    for (const Case& c : cases) {
        StandInBrowser fresh;
        fresh.recording = true;
        fresh.sleep_overrun_ms = c.sleep_overrun_ms;
        platform::WebMachine web(setup_in(dir.path()));
        fresh.at(c.pressed_ms, [&web] { web.key(space, true, false, false); });
        // A key held in `keybuffer` from the case before would make the late press look seen.
        game = GameState{};
        const std::optional<int> status = web.run([] {
            setkeyhandler();
            platform::delay_units(400);
            // `keybuffer` goes by scan code: 57 is 0x39, the byte expected below for the space
            // bar. It is read straight after the delay, with no poll between.
            platform::exit(game.keybuffer[57] ? 42 : 43);
        });
        EXPECT_EQ(status, c.seen ? 42 : 43)
            << "pressed at " << c.pressed_ms << " ms of a 40 ms delay";
        EXPECT_EQ(fresh.key_bytes, c.seen ? Bytes{0x39} : Bytes{}) << c.pressed_ms;
    }
}

TEST_F(WebMachine, ThePageLearnsWhenTheGameHasTakenTheBytesOfAKey) {
    // A grey key's two bytes come 10 ms into a 40 ms delay and reach the game at its end.
    platform::WebMachine& web = machine();
    page.at(10, [&web] { web.key(left_arrow, true, false, false); });
    std::pair<double, double> during{-1, -1};
    // Sampled halfway through the delay, when both bytes have arrived but the game has taken
    // neither.
    page.at(20, [this, &during] { during = {page.key_bytes_received, page.key_bytes_taken}; });
    std::pair<double, double> after_delay{-1, -1};
    const std::optional<int> status = run([this, &after_delay] {
        platform::delay_units(400);
        after_delay = {page.key_bytes_received, page.key_bytes_taken};
        platform::exit(0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(during, std::make_pair(2.0, 0.0)) << "received, taken during the delay";
    EXPECT_EQ(after_delay, std::make_pair(2.0, 2.0)) << "received, taken after it";
}

TEST_F(WebMachine, AWaitingScreenGivesThePageItsThreadUntilAKeyComes) {
    page.at(5000, [this] { machine().key(left_arrow, true, false, false); });
    const std::optional<int> status = run([] {
        setkeyhandler();
        // The empty body is deliberate: `key_down` alone has to give the page its thread, or the
        // event at 5000 ms could never run.
        while (!key_down(75)) {
        }
        platform::exit(42);
    });
    EXPECT_EQ(status, 42);
    EXPECT_NEAR(page.now_ms, 5000, 60) << "the key was taken late";
    // Ninety waits in five seconds come to about 55 ms each, in keeping with the 60 ms allowed for
    // taking the key.
    EXPECT_GE(page.key_waits, 90) << "the wait spun instead of waiting for the key";
    EXPECT_LT(page.yields, 50);
}

TEST_F(WebMachine, TheSoundRestsInALongSilenceAndWakesForTheNextToneWithExactLengths) {
    page.at(0, [this] {
        page.sound_running = true;
        machine().start_sound();
    });
    const std::optional<int> status = run([] {
        platform::delay_units(100);  // the page starts the sound
        platform::sound(440);
        platform::delay_units(1000);
        platform::sound(0);
        // 70 frames of 40 ms are 2800 ms of silence, enough to pass the two seconds and leave the
        // device at rest when the next tone comes.
        for (int frame = 0; frame < 70; ++frame)  // the device rests after two seconds of this
            platform::delay_units(400);
        platform::sound(880);
        platform::delay_units(1000);
        platform::sound(0);
        platform::delay_units(100);
        platform::exit(0);
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(page.rests.size(), 1u);
    // 10 ms of delay, 100 ms of tone and 2000 ms of silence put the rest at 2110 ms at the
    // earliest. The next line allows one more frame.
    EXPECT_GE(page.rests[0], 10 + 100 + 2000);
    EXPECT_LT(page.rests[0], 10 + 100 + 2000 + 40 + 1) << "not at the first frame after";
    ASSERT_GE(page.speaker_changes.size(), 4u);
    const auto& changes = page.speaker_changes;
    // Counted from the end, so changes recorded when the sound started don't matter.
    const std::size_t n = changes.size();
    // The divisor is a whole number: 1193046 / 440 gives 2711, and 1193182 / 2711 is about 440.13
    // Hz. The tolerance is tight enough to reject a plain 440.
    EXPECT_NEAR(changes[n - 4].frequency, 1193182.0 / (1193046 / 440), 0.01);
    EXPECT_EQ(changes[n - 3].frequency, 0);
    EXPECT_NEAR(changes[n - 2].frequency, 1193182.0 / (1193046 / 880), 0.01);
    EXPECT_EQ(changes[n - 1].frequency, 0);
    // `at` counts samples: 100 ms at 48000 a second are 4800.
    EXPECT_NEAR(changes[n - 3].at - changes[n - 4].at, 4800, 0.5) << "the first tone's length";
    EXPECT_NEAR(changes[n - 1].at - changes[n - 2].at, 4800, 0.5) << "the second tone's length";
    EXPECT_TRUE(std::any_of(page.wakes.begin(), page.wakes.end(), [&](double woken) {
        return woken > page.rests[0] && woken <= changes[n - 2].when_ms;
    })) << "the rested device was not woken for the tone";
}

TEST_F(WebMachine, AWrittenStateFileIsStoredAndAFailedOneIsNot) {
    struct Case {
        const char* directory;
        std::size_t stores;
    };
    // The directory `missing` is never created, so the file can't be opened there and nothing may
    // be stored.
    for (const Case& c : {Case{".", 1}, Case{"missing", 0}}) {
        StandInBrowser fresh;
        platform::WebMachine web(setup_in(dir.path() / c.directory));
        web.run([] {
            platform::DosFile file;
            file.open_for_writing("speed.spa");
            file.put('-');
            file.close();
        });
        ASSERT_EQ(fresh.stored.size(), c.stores) << c.directory;
        if (c.stores == 1) {
            EXPECT_EQ(fresh.stored[0],
                      (std::pair<std::string, std::vector<std::uint8_t>>("speed.spa", {'-'})))
                << "the file by itself, with its bytes";
        }
    }
}

TEST_F(WebMachine, TheScreensChangesAskThePageOnceUntilItTakesTheScreenAndTextReachesTheConsole) {
    page.at(50, [this] { machine().screen_taken(); });
    testing::internal::CaptureStdout();
    run([] {
        platform::console_printf("A");
        platform::console_printf("B");
        platform::delay_units(1000);  // the page shows the screen meanwhile
        platform::console_printf("C");
        platform::console_printf("D");
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ABCD")
        << "the text screen's console reaches the browser's";
    // A asks and B adds nothing to it. The screen is taken at 50 ms, so C asks again and D does
    // not. Asking at every change would give 4.
    EXPECT_EQ(page.presents_asked, 2);
}

// A seek of a watched replay: the page keeps its thread now and then, but the delays take no time,
// and nothing is shown or sounded until the machine is seen, and heard, again.
TEST_F(WebMachine, UnseenItPassesOverDelaysShowingAndSoundingNothing) {
    page.look_ms = 0.01;  // the work of a frame takes the page's time too
    page.at(0, [this] {
        page.sound_running = true;
        machine().start_sound();
    });
    double passed_ms = 0;
    std::size_t changes_before = 0;
    int presents_before = 0;
    run([&] {
        platform::delay_units(100);  // the page starts the sound
        platform::sound(440);
        machine().set_presence(platform::Presence::unseen);
        // Counted after the switch to unseen, because that switch itself records the silence
        // checked at the end.
        changes_before = page.speaker_changes.size();
        presents_before = page.presents_asked;
        const double from = page.now_ms;
        for (int frame = 0; frame < 1500; ++frame) {  // a minute of frames
            // The last frame, 1499, is odd, so the program is left sounding 660 Hz, the tone that
            // must be heard on return.
            platform::sound(frame % 2 ? 660 : 0);
            machine().screen.access().plot(frame % 320, 0, 15, platform::WriteMode::exclusive_or);
            platform::delay_units(400);
        }
        passed_ms = page.now_ms - from;
        EXPECT_EQ(page.speaker_changes.size(), changes_before) << "sounded while unseen";
        EXPECT_EQ(page.presents_asked, presents_before) << "asked to show while unseen";
        // Seen comes before heard: this step shows the screen once, and the tone waits for the
        // next one.
        machine().set_presence(platform::Presence::seen);
        EXPECT_EQ(page.presents_asked, presents_before + 1) << "seen again, the screen is shown";
        machine().set_presence(platform::Presence::seen_and_heard);
    });
    // 1500 frames of 40 ms would take 60,000 ms if they were waited out.
    EXPECT_LT(passed_ms, 200) << "a minute of delays passed over took the page's time";
    EXPECT_LT(page.longest_hold_ms, 10) << "the page did not get its thread while delays passed";
    // Just one change for the whole stretch: the 1500 changes made unseen are not played
    // afterwards.
    ASSERT_EQ(page.speaker_changes.size(), changes_before + 1);
    EXPECT_EQ(page.speaker_changes[changes_before - 1].frequency, 0) << "silent once unseen";
    EXPECT_NEAR(page.speaker_changes.back().frequency, 1193182.0 / (1193046 / 660), 0.01)
        << "heard again, the tone of the moment sounds";
}

TEST_F(WebMachine, AltEnterAsksForFullscreenAndNeverReachesTheGame) {
    page.recording = true;
    EXPECT_TRUE(machine().key(platform::usage::enter, true, false, true));
    // Enter is let go after Alt here, so the release comes without Alt and still must send no byte
    // to the game.
    EXPECT_FALSE(machine().key(platform::usage::enter, false, false, false));
    EXPECT_FALSE(machine().key(space, true, false, false));
    // The space bar's byte alone shows that ordinary keys still pass and that neither half of the
    // Enter stroke did.
    EXPECT_EQ(page.key_bytes, Bytes{0x39});
}

}  // namespace
