// Watching a replay, on the virtual machine standing in for one that shows it: the timeline that
// seeks and the index speak of is the simulator's clock at every point; a seek, forward or back,
// shows what the simulator shows at its target and goes on in step; the index holds the waves
// the summary sees; the viewer's keys do what they say.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/recorded_game.h"
#include "app/replay_summary.h"
#include "app/replay_watch.h"
#include "platform/host/screen_image.h"
#include "platform/host/viewer_commands.h"
#include "platform/virtual/virtual_machine.h"
#include "recording/recorded_files.h"
#include "recording/replay_index.h"
#include "recording/replay_timeline.h"
#include "recording/replay_viewer.h"
#include "recording/replayer.h"
#include "shell/outer_loop.h"
#include "shell/start_up.h"
#include "test_machine.h"

namespace {

using platform::Recording;
using platform::Replayer;

// The clocks compared here count whole nanoseconds; the tables give seconds and are multiplied by
// this.
constexpr std::int64_t second = 1'000'000'000;

Recording golden(const std::string& name) {
    return platform::load_recording(recordings_directory / (name + ".kxr"));
}

// The same run with each key recorded later than it came, further on each time: the replay
// waits for each as long as the recorded run did, at delays and at reads of the key table.
Recording with_later_keys(Recording recording) {
    std::int64_t later = 0;
    // The inner += runs first, so the delay grows before it is added: the first key comes 37 ms
    // later, the second 74 ms, the third 111 ms. As the delay only grows, the keys keep their
    // order.
    for (platform::RecordedKey& key : recording.keys)
        key.time += later += 37'000'000;
    // The end moves by as much as the last key did, so the time between the two stays as recorded.
    recording.end_time += later;
    return recording;
}

// In front of a replay on the virtual machine: a timeline of its own, held against the
// machine's clock as each point begins, once its wait is over, and as it ends.
class TimelineCheck : public platform::TapInFront {
  public:
    TimelineCheck(platform::RunTap* replay, const Recording& recording)
        : TapInFront(replay), timeline_(recording) {}

    std::int64_t before_point(platform::Machine& machine, platform::PointKind kind,
                              std::int64_t nanoseconds) override {
        // The timeline is told of the point before the replay is, because handling the point may
        // move the machine's clock. Its beginning is checked before the call is passed on and the
        // end of its wait after; each check holds only at that moment.
        const auto span = timeline_.begin_point(kind, nanoseconds);
        check(span.begins, machine, "begins");
        const std::int64_t length = TapInFront::before_point(machine, kind, nanoseconds);
        check(span.waited, machine, "is done waiting");
        return length;
    }
    void after_point(platform::Machine& machine, platform::PointKind kind) override {
        // The timeline ends the point on its own reckoning; the machine's clock is read only once
        // the replay has handled the end too.
        timeline_.end_point();
        TapInFront::after_point(machine, kind);
        check(timeline_.now(), machine, "ends");
    }
    // The point the recorded run was stopped at ends in the replay's stop.
    void ended(platform::Machine& machine, std::optional<int> status) override {
        TapInFront::ended(machine, status);
        check(timeline_.now(), machine, "ends the replay");
    }
    void passed_over(std::uint64_t points) override {
        // Points passed over get no begin and end of their own here, so the timeline must be told
        // their number to stay level with the replay.
        timeline_.passed_over(points);
        TapInFront::passed_over(points);
    }

    // Empty as long as the two clocks agree.
    std::string difference;

  private:
    void check(std::int64_t time, const platform::Machine& machine, const char* what) {
        // Only the first disagreement is kept: later ones may merely follow from it, and the first
        // names the point where the clocks parted.
        if (!difference.empty() || time == machine.now()) return;
        difference = "point " + std::to_string(timeline_.points()) + " " + what + " at " +
                     std::to_string(time) + " ns on the timeline, " +
                     std::to_string(machine.now()) + " ns on the simulator's clock";
    }

    platform::ReplayTimeline timeline_;
};

// The check sits between the machine and the replayer and passes everything on, so the replay must
// still come out exact with it in front. The delayed keys test waits that last longer than in the
// plain recordings.
TEST(ReplayTimeline, IsTheSimulatorsClockAtEveryPoint) {
    struct Case {
        std::string name;
        bool later_keys;
    };
    const Case cases[] = {{"menu-and-settings", false}, {"menu-and-settings", true},
                          {"save-and-load", true},      {"practice-whole-course", false},
                          {"novice-whole-game", false}, {"final-wave-won", true}};
    for (const Case& c : cases) {
        const Recording recording = c.later_keys ? with_later_keys(golden(c.name)) : golden(c.name);
        platform::ReplayDirectory directory(recording.state_files, state_file_names());
        platform::VirtualMachine machine(in_directory(directory.path(), data_directory));
        Replayer replayer(recording, game_state_digests());
        TimelineCheck check(&replayer, recording);
        // The check is attached, not the replayer, which hears of the run only through it.
        machine.attach_tap(&check);
        // The game's state is a global that outlives each run, so it is reset before every one;
        // otherwise a run would start from what the last one left.
        game = GameState{};
        machine.run(recorded_program(recording));
        const std::string what = c.name + (c.later_keys ? " with later keys" : "");
        EXPECT_EQ(replayer.outcome(), Replayer::Outcome::exact)
            << what << ": " << replayer.message();
        EXPECT_EQ(check.difference, "") << what;
    }
}

// The virtual machine as one that shows the replay it runs: each time a seek arrives (it is
// seen again), it keeps the screen and asks for the next seek; after the last it stops.
class ViewedMachine : public platform::VirtualMachine {
  public:
    ViewedMachine(platform::VirtualSetup virtual_setup, platform::ReplayControls& controls,
                  std::vector<std::int64_t> seeks)
        : VirtualMachine(std::move(virtual_setup)), controls_(controls), seeks_(std::move(seeks)) {}

    void poll() override {
        // The stop is thrown from poll and delay, where the running program calls the machine, and
        // not from on_presence, which only marks that it is due.
        if (seeks_left_ == 0) throw platform::ProgramStopped{};
        VirtualMachine::poll();
    }
    void delay(std::int64_t nanoseconds) override {
        if (seeks_left_ == 0) throw platform::ProgramStopped{};
        VirtualMachine::delay(nanoseconds);
    }

    std::vector<platform::Picture> arrived;  // the first, where the replay was first shown

  protected:
    void on_presence(platform::Presence before) override {
        // Only the change from unseen to seen is an arrival; other changes of presence neither
        // keep a picture nor ask for a seek.
        if (before != platform::Presence::unseen || presence() == platform::Presence::unseen)
            return;
        arrived.push_back(screen.picture());
        // Arrival 0 is the first showing and asks for seeks_[0], arrival 1 for seeks_[1], and so
        // on: two seeks give three pictures. With no seeks the first arrival already ends the run.
        const std::size_t next = arrived.size() - 1;
        if (next < seeks_.size())
            controls_.seek_to = seeks_[next];
        else
            seeks_left_ = 0;
    }

  private:
    platform::ReplayControls& controls_;
    std::vector<std::int64_t> seeks_;
    // Used as a flag: it stays at this value while the run may go on and is set to 0 after the
    // last arrival.
    std::size_t seeks_left_ = std::numeric_limits<std::size_t>::max();
};

// What a watched run leaves behind, held by value so that a test can read it after the machine,
// the controls and the directory are gone.
struct Watched {
    std::vector<platform::Picture> arrived;
    platform::ReplayIndex index;
    Replayer::Outcome outcome;
    std::string message;
    std::string start_note;
};

// Watches the recording from `start` and seeks to each of `seeks` in turn.
Watched watch(const Recording& recording, std::vector<std::int64_t> seeks,
              std::optional<platform::ReplayPosition> start = std::nullopt) {
    // The directory and the controls are declared first because the machine and the watch work
    // with them and must be destroyed before them.
    platform::ReplayDirectory directory(recording.state_files, state_file_names());
    platform::ReplayControls controls;
    platform::VirtualSetup setup = in_directory(directory.path(), data_directory);
    // The virtual clock runs through every pass: a seek that never arrives ends the run here.
    setup.until = (static_cast<std::int64_t>(seeks.size()) + 3) * 2 * recording.end_time;
    // The seeks are moved away here, so the limit above has to be worked out from their number
    // first. With two seeks and a recording of 60 s it is (2 + 3) * 2 * 60 = 600 s.
    ViewedMachine machine(std::move(setup), controls, std::move(seeks));
    ReplayWatch watch(recording, recorded_program(recording), directory, controls);
    // The start has to be set before the run. It is not one of the seeks: the first picture is
    // then the one at the start asked for.
    if (start) watch.start_at(*start);
    game = GameState{};
    // The watch runs as the machine's program, so its polls and delays are the ones that stop it
    // after the last arrival.
    machine.run([&watch] { watch.run(); });
    return {machine.arrived, watch.index(), watch.outcome(), watch.message(), watch.start_note()};
}

// What `korvanex-sim --replay FILE --shot T:...` shows at each time.
std::vector<platform::IndexedImage> shots(const Recording& recording,
                                          const std::vector<std::int64_t>& times) {
    // A plain replay with the replayer attached directly and no seeking, which gives the pictures
    // the watched ones are held against.
    platform::ReplayDirectory directory(recording.state_files, state_file_names());
    platform::VirtualSetup setup = in_directory(directory.path(), data_directory);
    // The file name is only a filler: the images are taken from the machine's memory below.
    for (const std::int64_t time : times)
        setup.screenshots.push_back({time, "unused.png"});
    platform::VirtualMachine machine(std::move(setup));
    Replayer replayer(recording, game_state_digests());
    machine.attach_tap(&replayer);
    game = GameState{};
    machine.run(recorded_program(recording));
    std::vector<platform::IndexedImage> images;
    for (const auto& [shot, image] : machine.screenshots())
        images.push_back(image);
    // At or past the end, the last screen.
    while (images.size() < times.size())
        images.push_back(platform::screen_image(machine.screen.picture()));
    // In the order of the times asked for.
    std::vector<platform::IndexedImage> ordered(times.size());
    // The images are taken to be in order of time, with those filled in for times at or past the
    // end coming last. This list maps them back: for times 20, 5.5 and 33.25 it sorts to 1, 0, 2,
    // so the first image, from 5.5 s, goes to place 1.
    std::vector<std::size_t> order(times.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so that equal times keep the order they were asked in.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
    for (std::size_t i = 0; i < order.size(); ++i)
        ordered[order[i]] = images[i];
    return ordered;
}

// The palette counts as well as the pixels: the same pixel values under other colours are another
// picture.
bool same(const platform::IndexedImage& a, const platform::IndexedImage& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
           a.palette == b.palette;
}

TEST(ReplayWatch, EachSeekShowsWhatTheSimulatorShowsAtItsTarget) {
    struct Case {
        std::string name;
        std::vector<double> seconds;  // forward and back, in play and on waiting screens
    };
    const Case cases[] = {
        {"save-and-load", {20.0, 5.5, 33.25, 55.5, 12.0, 56.0, 0.0, 48.123}},
        {"menu-and-settings", {8.0, 30.0, 12.3, 45.0, 44.9}},
        {"practice-whole-course", {150.0, 40.0, 41.0, 198.0}},
        {"novice-whole-game", {700.0, 1179.0, 60.0, 61.5}},
    };
    for (const Case& c : cases) {
        const Recording recording = golden(c.name);
        std::vector<std::int64_t> times;
        // The cast cuts off any part of a nanosecond. The seek and the screenshot use the same
        // result, so rounding cannot set them apart.
        for (const double s : c.seconds)
            times.push_back(static_cast<std::int64_t>(s * second));
        const Watched watched = watch(recording, times);
        ASSERT_EQ(watched.outcome, Replayer::Outcome::exact) << c.name << ": " << watched.message;
        // One picture more than there are seeks, for the first showing. The loop below indexes by
        // these times, so a wrong count has to end the test here.
        ASSERT_EQ(watched.arrived.size(), times.size() + 1) << c.name;
        // The first showing is at the start of the replay, so time 0 goes in front to pair it with
        // its screenshot.
        times.insert(times.begin(), 0);
        const auto expected = shots(recording, times);
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_TRUE(same(platform::screen_image(watched.arrived[i]), expected[i]))
                << c.name << ": the screen after a seek to "
                << platform::replay_time_text(times[i], true);
    }
}

TEST(ReplayWatch, TheIndexHoldsTheWavesTheSummarySeesAtTheirTimes) {
    const Recording recording = golden("novice-whole-game");
    // The summary's waves, and where on the simulator's clock each began.
    platform::ReplayDirectory directory(recording.state_files, state_file_names());
    platform::VirtualMachine machine(in_directory(directory.path(), data_directory));
    Replayer replayer(recording, game_state_digests());
    // Notes the machine's clock as the summary reports each wave, in the same order as waves(), so
    // both can be read with one index.
    struct Summary : ReplaySummary {
        using ReplaySummary::ReplaySummary;
        platform::Machine* machine = nullptr;
        std::vector<std::int64_t> began;
        void on_wave_began(const Wave&) override { began.push_back(machine->now()); }
    } summary(&replayer);
    // The inherited constructor leaves the pointer null, and on_wave_began follows it, so it must
    // be set before the run.
    summary.machine = &machine;
    machine.attach_tap(&summary);
    game = GameState{};
    machine.run(game_main);

    // Without seeks the run ends at the first showing. The index must be complete by then, as its
    // length is compared with the end of the whole run.
    const Watched watched = watch(recording, {});
    const platform::ReplayIndex& index = watched.index;
    EXPECT_EQ(index.length, machine.now());
    // The loop reads both lists by the same index, so their lengths must agree before it starts.
    ASSERT_EQ(index.waves.size(), summary.waves().size());
    std::size_t lost = 0;
    for (std::size_t i = 0; i < index.waves.size(); ++i) {
        EXPECT_EQ(index.waves[i].code, summary.waves()[i].code) << "wave " << i;
        EXPECT_EQ(index.waves[i].lost, summary.waves()[i].outcome == ReplaySummary::Outcome::lost)
            << "wave " << i;
        EXPECT_EQ(index.waves[i].began, summary.began[i]) << "wave " << i;
        EXPECT_LE(index.waves[i].began, index.waves[i].ended) << "wave " << i;
        // Adds 1 for a lost wave and 0 for any other.
        lost += index.waves[i].lost;
    }
    EXPECT_EQ(lost, 14u);
    EXPECT_EQ(index.game_overs().size(), lost);
    // wave_start gives the first time a wave began; that this is also the last entry shows there
    // was no second try.
    EXPECT_EQ(index.wave_start(52), index.waves.back().began) << "the final wave was played once";
    // The bot holds keys all through its waves.
    EXPECT_FALSE(index.keys.empty());
    // Five seconds into the eleventh entry, a moment inside play.
    EXPECT_TRUE(index.held_at(index.waves[10].began + 5 * second).any());
}

TEST(ReplayWatch, AReplayStartsWhereItIsAskedToOrSaysWhyNot) {
    const Recording recording = golden("save-and-load");
    // A position holds a time or a wave, and the other stays empty: here wave 2, further down 30.5
    // s.
    const Watched from_wave = watch(recording, {}, platform::ReplayPosition{std::nullopt, 2});
    ASSERT_EQ(from_wave.arrived.size(), 1u);
    // The expected time comes from the index the watch itself built; value() throws, and so fails
    // the test, if wave 2 is not in it.
    const std::int64_t second_wave = from_wave.index.wave_start(2).value();
    EXPECT_TRUE(
        same(platform::screen_image(from_wave.arrived[0]), shots(recording, {second_wave})[0]));

    const Watched from_time = watch(recording, {}, platform::ReplayPosition{30.5, std::nullopt});
    EXPECT_TRUE(
        same(platform::screen_image(from_time.arrived[0]), shots(recording, {30'500'000'000})[0]));
}

TEST(ReplayWatch, AStartPastWhereTheReplayGoesOutOfStepSaysSo) {
    // The recording runs on to its waves; its replay goes out of step before the first.
    Recording recording = golden("novice-waves");
    // One flipped bit in the fourth checkpoint is enough: the game's state no longer matches it.
    // at() throws if the recording has fewer checkpoints.
    recording.checkpoints.at(3).state ^= 1;
    const struct {
        platform::ReplayPosition start;
        const char* said;
    } cases[] = {
        {{100.0, std::nullopt}, "the replay goes out of step at 0:0"},
        {{std::nullopt, 2}, "the replay goes out of step at 0:0"},
    };
    for (const auto& c : cases) {
        const Watched watched = watch(recording, {}, c.start);
        EXPECT_EQ(watched.outcome, Replayer::Outcome::out_of_step);
        // Only the beginning is compared: "0:0" fits any time below ten seconds, such as 0:07, so
        // the exact second is left open.
        EXPECT_TRUE(watched.start_note.starts_with(c.said)) << watched.start_note;
    }
}

// Waves at 10, 50 (lost at 80) and 100 s, a replay of 120 s; LEFT held from 55 to 60 s.
platform::ReplayIndex small_index() {
    platform::ReplayIndex index;
    // The calls come in order of time, as in a replay. The third wave is never ended, which leaves
    // it to finish to close it at 120 s.
    index.wave_began(48, 10 * second);
    index.wave_ended(false, 40 * second);
    index.wave_began(49, 50 * second);
    index.wave_ended(true, 80 * second);
    index.wave_began(49, 100 * second);
    // Keys arrive as raw keyboard bytes: 0xE0 announces an extended key, and a release is the
    // press with 0x80 added, so 0x4B goes up as 0xCB and 0x39 as 0xB9. SPACE is thus held from 57
    // to 58 s, inside the time LEFT is held.
    index.key_byte(0xE0, 55 * second);
    index.key_byte(0x4B, 55 * second);
    index.key_byte(0x39, 57 * second);
    index.key_byte(0xB9, 58 * second);
    index.key_byte(0xE0, 60 * second);
    index.key_byte(0xCB, 60 * second);
    index.finish(120 * second);
    return index;
}

TEST(ReplayIndex, FindsTheWavesAndTheKeysAroundATime) {
    const platform::ReplayIndex index = small_index();
    struct Case {
        double at;
        std::optional<double> next;
        double last;
        int wave_code;  // 0: none yet
        std::string keys;
    };
    // The next wave is strictly later: at 10 s, where one begins, it is the one at 50. The last
    // wave is the start of the current one only when that lies far enough back: 12.5 s gives 10,
    // but 11.5 s gives 0, the start of the replay. A key no longer counts as held at the moment of
    // its release, as at 60 s.
    const Case cases[] = {
        {0, 10, 0, 0, ""},
        {10, 50, 0, 48, ""},
        {11.5, 50, 0, 48, ""},
        {12.5, 50, 10, 48, ""},
        {51, 100, 10, 49, ""},
        {56, 100, 50, 49, "LEFT"},
        {57.5, 100, 50, 49, "SPACE LEFT"},
        {60, 100, 50, 49, ""},
        {101, std::nullopt, 50, 49, ""},
        {120, std::nullopt, 100, 49, ""},
    };
    for (const Case& c : cases) {
        const auto at = static_cast<std::int64_t>(c.at * second);
        const auto next = index.next_wave(at);
        EXPECT_EQ(next.has_value(), c.next.has_value()) << c.at;
        // Read only when both exist; a mismatch has been reported above already.
        if (next && c.next) {
            EXPECT_EQ(*next, static_cast<std::int64_t>(*c.next * second)) << c.at;
        }
        EXPECT_EQ(index.last_wave(at), static_cast<std::int64_t>(c.last * second)) << c.at;
        // Null before the first wave, which the table writes as 0.
        const auto* wave = index.wave_at(at);
        EXPECT_EQ(wave ? wave->code : 0, c.wave_code) << c.at;
        std::string keys;
        const platform::HeldKeys held = index.held_at(at);
        // Keys are listed by rising code and not as they were pressed: at 57.5 s SPACE comes first
        // although LEFT went down before it.
        for (int code = 0; code < 128; ++code)
            if (held[static_cast<std::size_t>(code)])
                keys.append(keys.empty() ? "" : " ").append(platform::key_name(code));
        EXPECT_EQ(keys, c.keys) << c.at;
    }
    EXPECT_EQ(index.game_overs(), (std::vector<std::int64_t>{80 * second}));
    // Waves are asked for by number and kept by code: 49 is wave 2 here, and it began at 50 and
    // again at 100 s.
    EXPECT_EQ(index.wave_start(2), 50 * second) << "the first time wave 2 began";
    EXPECT_EQ(index.wave_start(3), std::nullopt);
    EXPECT_EQ(index.waves.back().ended, 120 * second) << "the wave played at the end";

    // In a recording with practice codes alone the numbers count from those: 106 is wave 2.
    platform::ReplayIndex practice;
    practice.wave_began(105, 3 * second);
    practice.wave_began(106, 30 * second);
    practice.finish(60 * second);
    EXPECT_EQ(practice.wave_start(2), 30 * second) << "a recording of the practice course alone";
}

TEST(ReplayViewer, EachKeyDoesWhatItSays) {
    // At 56 s the neighbours differ from each other: 10 s back is 46 and 10 s on is 66, the wave
    // being played began at 50 and the next begins at 100.
    const platform::ReplayIndex index = small_index();
    struct Case {
        const char* key;
        platform::KeyUsage usage;
        double seek = -1;  // where it seeks to (-1: nowhere)
        bool paused = false;
        int step = 0;
        bool watching = true;
    };
    // From 56 s into the replay, playing at 1x.
    const Case cases[] = {
        {"SPACE", 0x2C, -1, true},
        {"K", 0x0E, -1, true},
        {"RIGHT", 0x4F, -1, false, 2},
        {"UP", 0x52, -1, false, 1},
        {"+", 0x2E, -1, false, 1},
        {"keypad +", 0x57, -1, false, 1},
        {"DOWN", 0x51, -1, false, -1},
        {"-", 0x2D, -1, false, -1},
        {"keypad -", 0x56, -1, false, -1},
        {"LEFT", 0x50, 46},
        {"J", 0x0D, 46},
        {"L", 0x0F, 66},
        {"PAGE UP", 0x4B, 50},
        {"P", 0x13, 50},
        {"PAGE DOWN", 0x4E, 100},
        {"N", 0x11, 100},
        {"HOME", 0x4A, 0},
        {"END", 0x4D, 120},
        {"ESC", 0x29, -1, false, 0, false},
        {"Z, the game's own", 0x1D},
        {"ENTER, the game's own", 0x28},
    };
    for (const Case& c : cases) {
        // Fresh controls for each key, so no pause, speed or seek carries over from the row
        // before.
        platform::ReplayControls controls;
        // Seeking keys do nothing until the index is there, so it is set before any command.
        controls.index = &index;
        controls.position = 56 * second;
        platform::ReplayViewer viewer(controls);
        // The result says whether to go on watching; among these keys only ESC makes it false. The
        // game's own keys must leave everything as it was.
        EXPECT_EQ(viewer.command(platform::viewer_command(c.usage)), c.watching) << c.key;
        EXPECT_EQ(controls.seek_to.load(),
                  c.seek < 0 ? -1 : static_cast<std::int64_t>(c.seek * second))
            << c.key;
        EXPECT_EQ(controls.paused.load(), c.paused) << c.key;
        EXPECT_EQ(controls.speed_step.load(), c.step) << c.key;
    }
}

TEST(ReplayPace, TimeRunsAtEachPaceAndAWaitNeverOverflows) {
    // A step is a power of two: step 2 runs 4 times as fast, step -2 at a quarter. The two
    // functions are opposites, so 40 becomes 160 and 160 becomes 40 again.
    constexpr std::int64_t longest = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(platform::at_replay_pace(40, 2), 160);
    EXPECT_EQ(platform::at_replay_pace(40, -2), 10);
    EXPECT_EQ(platform::in_real_time(160, 2), 40);
    EXPECT_EQ(platform::in_real_time(161, 2), 41) << "rounded up: a wait is never cut short";
    EXPECT_EQ(platform::in_real_time(10, -2), 40);
    // At a quarter of the speed 2^62 would become 2^64, more than the type holds, so the result
    // stops at the largest value.
    EXPECT_EQ(platform::in_real_time(std::int64_t{1} << 62, -2), longest);
    // At the recorded pace even the largest value comes back unchanged: rounding up must not push
    // it over.
    EXPECT_EQ(platform::in_real_time(longest, 0), longest);
}

TEST(ReplayViewer, StepsAddUpAndStayWithinTheRecording) {
    const platform::ReplayIndex index = small_index();
    platform::ReplayControls controls;
    platform::ReplayViewer viewer(controls);
    // Sent before the index is set, so it must leave no seek behind.
    viewer.command(platform::ViewerCommand::forward);
    EXPECT_EQ(controls.seek_to.load(), -1) << "no seek before the replay has been read through";
    controls.index = &index;
    controls.position = 105 * second;
    viewer.command(platform::ViewerCommand::forward);
    EXPECT_EQ(controls.seek_to.load(), 115 * second);
    // The position is still 105 s, but the seek to 115 s is pending and the step counts from
    // there: 125 s, held to the end at 120.
    viewer.command(platform::ViewerCommand::forward);
    EXPECT_EQ(controls.seek_to.load(), 120 * second) << "a seek asked for counts already";
    // Clears the pending seek; otherwise the next step would count from 120 s and not from the new
    // position.
    controls.seek_to = -1;
    controls.position = 4 * second;
    viewer.command(platform::ViewerCommand::back);
    // 4 s less 10 s would be before the start, so it stops at 0.
    EXPECT_EQ(controls.seek_to.load(), 0);
    viewer.command(platform::ViewerCommand::next_wave);
    EXPECT_EQ(controls.seek_to.load(), 10 * second);

    // More presses than there are steps, to show that the speed stops at its limit, step 4, which
    // is 2^4 = 16 times.
    for (int i = 0; i < 9; ++i)
        viewer.command(platform::ViewerCommand::faster);
    EXPECT_EQ(controls.speed_step.load(), platform::fastest_replay_step);
    EXPECT_EQ(platform::replay_speed_text(controls.speed_step.load()), "16x");
    // From the recorded pace this command goes to step 2; from a faster one, as here, back to 0.
    viewer.command(platform::ViewerCommand::four_times);
    EXPECT_EQ(controls.speed_step.load(), 0) << "RIGHT goes back to the recorded pace";
    // Nine steps down from 0 stop at -2, a quarter of the speed.
    for (int i = 0; i < 9; ++i)
        viewer.command(platform::ViewerCommand::slower);
    EXPECT_EQ(platform::replay_speed_text(controls.speed_step.load()), "1/4x");
    // Tenths are cut off and not rounded: 3723.456 s ends in .4. Without the second argument none
    // are shown.
    EXPECT_EQ(platform::replay_time_text(3723'456'000'000, true), "1:02:03.4");
    EXPECT_EQ(platform::replay_time_text(330 * second), "5:30");
}

}  // namespace
