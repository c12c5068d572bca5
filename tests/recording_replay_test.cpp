// Recorded runs replayed on the virtual machine: exactly as they went, in a directory of
// their own, and out of step said plainly when something differs.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "app/recorded_game.h"
#include "app/simulator.h"
#include "platform/runtime.h"
#include "recording/frame_writer.h"
#include "recording/recorded_files.h"
#include "recording/recorder.h"
#include "recording/replay_viewer.h"
#include "recording/replayer.h"
#include "shell/outer_loop.h"
#include "shell/start_up.h"
#include "test_machine.h"

namespace {

using platform::Recording;
using platform::Replayer;

// Through the speed screen with its detection and the logo (ENTER held across its delay),
// GAME chosen once the intro has run, then a wave of play: the ship moves, holds a key across
// many frames, fires.
constexpr const char* play_keys =
    "0.30 down CTRL\n0.45 up CTRL\n6.5 down ENTER\n7.5 up ENTER\n16.0 tap SPACE\n"
    "21.0 down LEFT\n21.9 up LEFT\n22.2 tap SPACE\n22.35 tap SPACE\n"
    "23.0 down RIGHT\n23.01 tap SPACE\n24.4 up RIGHT\n25.0 tap SPACE\n";

// The errors text is whatever the run wrote to its error stream. The tests print it beside a wrong
// status, and a run that went well is expected to leave it empty.
struct SimulatorRun {
    int status;
    std::string errors;
};

// Goes through the option parser just as a command line would, so a bad combination of arguments
// throws here before anything runs. The data directory is set after parsing, which makes the
// tests' own data files win over whatever the parser chose.
SimulatorRun simulate(const std::vector<std::string>& arguments) {
    SimulatorOptions options = parse_simulator_options(arguments);
    options.data_directory = data_directory;
    std::ostringstream errors;
    const int status = run_simulator(options, errors);
    return {status, errors.str()};
}

// Two directories are kept apart on purpose. The game runs in player, so its state files are what
// a recording starts from, while scratch takes the key scripts, recordings, traces and pictures,
// which must not turn up among the game's files. The test framework builds the fixture anew for
// each test, so no test sees another's files.
class Recordings : public ::testing::Test {
  protected:
    // Records the keys in the player's directory for this long; the recording's file.
    std::filesystem::path record(const std::string& keys, double seconds) {
        // The file names are fixed, so a second call within one test would write over the first
        // call's script, recording and trace.
        const auto script = scratch.path() / "keys.txt";
        write_file(script, Bytes(keys.begin(), keys.end()));
        const auto file = scratch.path() / "run.kxr";
        const SimulatorRun run =
            simulate({"--dir", player.path().string(), "--keys", script.string(), "--until",
                      std::to_string(seconds), "--record", file.string(), "--trace",
                      (scratch.path() / "recorded.trace").string()});
        // An EXPECT and not an ASSERT, because the fatal checks return without a value and so
        // cannot stand in a function that returns one. After a failure the path is still returned
        // and the caller goes on with it.
        EXPECT_EQ(run.status, 0) << run.errors;
        return file;
    }

    // The whole game played with the keys in the player's directory until then, recorded,
    // with the file the recorder kept along the way as it stood after each part it added.
    struct KeptRun {
        Recording whole;
        // Entry i is decoded from parts 0 to i joined together, so this has as many entries as
        // parts, and the last one is what the finished file holds.
        std::vector<Recording> kept;
        std::vector<std::size_t> parts;  // each part's bytes
        Bytes file;
    };
    // Drives the recorder and the machine directly instead of through the simulator, since the
    // test needs to see each part as it is handed over.
    KeptRun record_keeping(const char* keys, double until) {
        platform::Recorder recorder(recording_start(platform::RecordedMachine::virtual_machine,
                                                    1'000'000'000, player.path(), data_directory),
                                    game_state_digests());
        KeptRun run;
        // Each part is joined to the earlier ones and the result decoded at once. This treats the
        // file as a kill at that moment would leave it, so the file has to be readable after any
        // part and not just after the last.
        recorder.keep_while_recording([&](std::vector<std::uint8_t> part) {
            run.parts.push_back(part.size());
            run.file.insert(run.file.end(), part.begin(), part.end());
            run.kept.push_back(platform::decode_recording(run.file));
        });
        platform::VirtualSetup setup = in_directory(player.path(), data_directory);
        setup.keys = platform::parse_key_script(keys);
        setup.until = seconds(until);
        platform::VirtualMachine machine(std::move(setup));
        // The machine is given a plain pointer, so the tap has to live as long as the run. Being
        // declared first, the recorder is also destroyed after the machine.
        machine.attach_tap(&recorder);
        // The game's state is one global that outlives a run. Without this reset the values left
        // by an earlier run in the same process would enter the digests, and a recording and its
        // replay would begin from different states.
        game = GameState{};
        machine.run(game_main);
        run.whole = recorder.recording();
        return run;
    }

    // Replays a recording on a fresh virtual machine: the replay's outcome and message.
    static std::pair<Replayer::Outcome, std::string> replay(Recording recording) {
        platform::VirtualSetup setup = in_directory(".", data_directory);
        // Has to come before the recording is moved into the replayer below, which leaves nothing
        // dependable in recording.state_files. The "." given above is only a placeholder until the
        // next line puts this directory in its place.
        platform::ReplayDirectory directory(recording.state_files, state_file_names());
        setup.machine.current_directory = directory.path();
        Replayer replayer(std::move(recording), game_state_digests());
        platform::VirtualMachine machine(std::move(setup));
        machine.attach_tap(&replayer);
        game = GameState{};
        machine.run(game_main);
        return {replayer.outcome(), replayer.message()};
    }

    ScratchDirectory player, scratch;
};

// Two routines that do the same nothing: a saved vector made from one or the other differs only in
// where it points, which is what the digest has to ignore.
void one_routine() {}
void another_routine() {}

// Works in two halves. First the same state is built at other addresses and must give the same
// digest; then single values are changed one at a time and each must give a different one. Either
// half alone could be met by a useless digest, one of constant value or one that hashes raw
// pointers.
TEST(GameStateDigest, HoldsTheFrameBuffersContentsAndPlainValuesNeverAnAddress) {
    Bytes first(64000, 7), second(64000, 7);
    game = GameState{};
    game.buf = first.data();
    game.original = platform::wrap_interrupt_routine(one_routine);
    const std::uint64_t digest = game_state_digest();

    // The same state, its frame buffer and saved vector elsewhere.
    const auto elsewhere = [&] {
        game = GameState{};
        // Undoes the change made to the buffer's last byte by the first entry below. Resetting the
        // game state alone would not, because the buffer lives outside it.
        std::fill(second.begin(), second.end(), 7);
        game.buf = second.data();
        game.original = platform::wrap_interrupt_routine(another_routine);
    };
    elsewhere();
    EXPECT_EQ(game_state_digest(), digest) << "an address came into the digest";

    // Byte 63999 is the last of the 64000, so a digest that stopped short of the buffer's end
    // would miss it. The last two entries take the buffer and the saved vector away altogether:
    // their addresses do not count, but whether they are there does.
    const std::function<void()> changes[] = {
        [&] { second[63999] = 8; },  [] { game.keybuffer[75] = 1; },
        [] { game.alienx[9] = -1; }, [] { game.posahdus[3].timer = 8; },
        [] { game.joku = 1; },       [] { game.buf = nullptr; },
        [] { game.original = {}; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // Starting again from the common state before each change keeps the changes from piling
        // up, so a failure points at the one entry numbered in its message.
        elsewhere();
        changes[i]();
        EXPECT_NE(game_state_digest(), digest) << "change " << i << " went unseen";
    }
    // The global still points into the two local buffers, which go away with this test. Clearing
    // it keeps a later digest from reading freed memory.
    game = GameState{};
}

TEST_F(Recordings, ARecordedRunReplaysExactlyAndShowsAndSoundsTheSame) {
    const auto file = record(play_keys, 27);
    const Recording recording = platform::load_recording(file);
    EXPECT_GE(recording.clock.size(), 6u) << "the speed detection's seconds were not recorded";
    // The script makes 18 presses and releases: eight single ones and five taps of two each. The
    // arrow keys add prefix bytes, so a bound of 15 leaves room while still showing that the keys
    // were recorded.
    EXPECT_GT(recording.keys.size(), 15u);
    // Every 16 frames, and more on the screens that wait for a key.
    EXPECT_GT(recording.checkpoints.size(), recording.end_frames / recording.checkpoint_interval);
    EXPECT_GT(recording.checkpoints.size(), 100u);

    const auto trace = scratch.path() / "replayed.trace";
    // The replay is asked for the same kind of trace that the recording run wrote. The replayer
    // checks checkpoints, and comparing the two traces as text checks the stretches between them
    // as well.
    const SimulatorRun run = simulate({"--replay", file.string(), "--trace", trace.string()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const auto text = [](const std::filesystem::path& path) {
        const Bytes bytes = read_file(path);
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text(trace), text(scratch.path() / "recorded.trace"))
        << "the replay's tones, files and screens came at other times";
}

// Each case spoils one field of a good recording and replays it. The recorded values are thus the
// wrong ones and the game behaves as before, except where the changed field feeds the replay
// itself, as the keys and the clock do.
TEST_F(Recordings, AReplayOutOfStepNamesTheFirstDifferingCheckpoint) {
    const Recording recorded = platform::load_recording(record(play_keys, 26));
    const struct {
        const char* change;
        std::function<void(Recording&)> make;
        // Only the beginning is given, since what follows depends on times and values that the
        // test does not fix. Checkpoints are counted from one in messages, so index 2 is
        // checkpoint 3 and index 400 is checkpoint 401, which needs a recording of more than 400
        // checkpoints.
        std::string message;  // how the replay's message begins
    } cases[] = {
        {"a checkpoint's state", [](Recording& r) { r.checkpoints[2].state ^= 1; },
         "out of step at checkpoint 3 ("},
        {"a later checkpoint's screen", [](Recording& r) { r.checkpoints[400].screen ^= 1; },
         "out of step at checkpoint 401 ("},
        {"the final checkpoint", [](Recording& r) { r.final_checkpoint.screen ^= 1; },
         "out of step at the end ("},
        {"the clock read fewer times", [](Recording& r) { r.clock.back().count = 0; },
         "out of step at frame "},
        {"a run that ends sooner", [](Recording& r) { r.end_point -= 100; },
         "out of step at the end ("},
        {"the LEFT key never let go",
         [](Recording& r) {
             // 0xCB is the release of scan code 0x4B, the LEFT key, with the high bit 0x80 set.
             // With it gone the key stays held in the replay, and the ship's state differs from
             // some checkpoint after the missing release. Which one is not fixed, so the expected
             // message stops before the number.
             std::erase_if(r.keys, [](const platform::RecordedKey& k) { return k.byte == 0xCB; });
         },
         "out of step at checkpoint "},
    };
    for (const auto& c : cases) {
        Recording changed = recorded;
        c.make(changed);
        const auto [outcome, message] = replay(changed);
        EXPECT_EQ(outcome, Replayer::Outcome::out_of_step) << c.change;
        // Searching backwards from position 0 can match at position 0 alone, so this asks whether
        // the message starts with the text.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.change << ": " << message;
    }
    // The untouched recording must replay exactly. Otherwise the cases above could be out of step
    // for a reason that has nothing to do with their changes.
    const auto [outcome, message] = replay(recorded);
    EXPECT_EQ(outcome, Replayer::Outcome::exact) << message;
}

// Each part of a checkpoint that differs is named: the groups of the game's values, the band
// of the screen, the run of the speaker's changes, their count, the console text.
// The game's pace is in every checkpoint's state: a build whose frames last longer, or that
// reads the clock more often, goes out of step at its first checkpoint, though nothing else of
// the game differs.
TEST_F(Recordings, AReplayAtAnotherPaceGoesOutOfStep) {
    // Makes a small program in place of the game: the clock readings first, then 40 frames of the
    // given length. With a checkpoint every 16 frames that gives at least two, at frames 16 and
    // 32.
    const auto frames = [](std::int32_t units, int clock_readings) {
        return [units, clock_readings] {
            for (int i = 0; i < clock_readings; ++i)
                platform::time();
            for (int frame = 0; frame < 40; ++frame)
                platform::delay_units(units);
        };
    };
    platform::Recorder recorder(Recording{}, game_state_digests());
    platform::VirtualSetup setup;
    // Only an upper limit. Forty frames of 400 units, at 40 ms each, are over after 1.6 s, so the
    // program ends by itself.
    setup.until = seconds(10);
    platform::VirtualMachine machine(std::move(setup));
    machine.attach_tap(&recorder);
    game = GameState{};
    machine.run(frames(400, 1));
    const Recording recorded = recorder.recording();
    ASSERT_GE(recorded.checkpoints.size(), 2u);

    // The message lists the names of a whole group of values, because a checkpoint keeps a small
    // mark for each group and cannot tell which value within it changed. The time of 0.66 s is
    // fifteen frames of 44 ms: the checkpoint comes in frame 16 before that frame's own delay has
    // passed. The second case is the control, and an exact replay has an empty message.
    const struct {
        const char* what;
        std::function<void()> program;
        const char* says;
    } cases[] = {
        {"a frame of 440 units", frames(440, 1),
         "out of step at checkpoint 1 (0.66 s, the text screen, frame 16, poll point 16): the "
         "game's "
         "state differs (nopee, aani, mika_musa, pelilapaisty, the game time (its delays and its "
         "clock))"},
        {"the same frames", frames(400, 1), ""},
    };
    for (const auto& c : cases) {
        platform::VirtualMachine replaying({});
        Replayer replayer(recorded, game_state_digests());
        replaying.attach_tap(&replayer);
        game = GameState{};
        replaying.run(c.program);
        EXPECT_EQ(replayer.message(), c.says) << c.what;
    }
}

TEST_F(Recordings, AReplayOutOfStepSaysWhatDiffers) {
    const Recording recorded = platform::load_recording(record(play_keys, 26));
    // The cases below need a checkpoint of a certain kind: one with enough speaker changes for the
    // sound to be spoiled, and without console text, so that the replay can be said to have shown
    // none. The first ten checkpoints are passed over, which needs a recording of at least that
    // many.
    const auto in_play = std::find_if(
        recorded.checkpoints.begin() + 10, recorded.checkpoints.end(),
        [](const platform::Checkpoint& c) { return c.speaker_changes > 20 && c.console == 0; });
    ASSERT_NE(in_play, recorded.checkpoints.end());
    // Kept as an index because the iterator belongs to this recording, while the cases change
    // copies of it.
    const std::size_t at = static_cast<std::size_t>(in_play - recorded.checkpoints.begin());
    const std::uint32_t changes = in_play->speaker_changes;
    const struct {
        const char* change;
        std::function<void(platform::Checkpoint&)> make;
        std::string names;
    } cases[] = {
        {"the aliens' places",
         [](platform::Checkpoint& c) {
             // A checkpoint holds a digest and a sketch of the same state. The digest shows that
             // something differs and the sketch shows where, so a believable difference has to
             // change both.
             c.state ^= 1;
             // The sketch has two bits for each group, so group 8, the aliens' places, begins at
             // bit 16.
             c.state_sketch ^= 1u << (2 * 8);
         },
         ": the game's state differs (alienx, alieny)"},
        {"a band of the screen",
         [](platform::Checkpoint& c) {
             c.screen ^= 1;
             // Two bits for each band of 16 pixel rows: band 5 starts at row 5 x 16 = 80 and ends
             // at row 95. Here the upper bit of the pair is flipped and in the other cases the
             // lower or both, as any change in the pair marks the band.
             c.screen_sketch ^= 2u << (2 * 5);
         },
         ": the screen differs in pixel rows 80 to 95"},
        {"the palette",
         [](platform::Checkpoint& c) {
             c.screen ^= 1;
             // Field 13 of the same sketch is the palette's and not a band of rows, so the message
             // names no rows.
             c.screen_sketch ^= 1u << (2 * 13);
         },
         ": the screen's palette differs"},
        {"the first speaker changes",
         [](platform::Checkpoint& c) {
             c.sound ^= 1;
             // Flips both bits of field 0, the first run of speaker changes, which is why the
             // message starts its range at change 1.
             c.sound_sketch ^= 3;
         },
         ": the sound differs at the speaker's change 1 to "},
        {"one speaker change more", [](platform::Checkpoint& c) { ++c.speaker_changes; },
         ": the sound differs: the replay made " + std::to_string(changes) +
             " changes to the speaker since the checkpoint before, the recorded run " +
             std::to_string(changes + 1)},
        {"console text", [](platform::Checkpoint& c) { c.console = 12345; },
         ": the console text differs (the replay showed none)"},
    };
    // The closing " (" is part of the match, so that checkpoint 12 is not taken for checkpoint
    // 123.
    const std::string where = "out of step at checkpoint " + std::to_string(at + 1) + " (";
    for (const auto& c : cases) {
        Recording changed = recorded;
        c.make(changed.checkpoints[at]);
        const auto [outcome, message] = replay(changed);
        EXPECT_EQ(outcome, Replayer::Outcome::out_of_step) << c.change;
        EXPECT_EQ(message.rfind(where, 0), 0u) << c.change << ": " << message;
        EXPECT_NE(message.find(" s, the play screen, frame "), std::string::npos) << message;
        EXPECT_NE(message.find(c.names), std::string::npos) << c.change << ": " << message;
    }
}

TEST_F(Recordings, AReplayWorksInItsOwnDirectoryWithTheFilesTheRunStartedWith) {
    // Written before the run, so that the recording has a state file to carry. The check after the
    // run shows that recording left it as it was.
    write_file(player.path() / "speed.spa", Bytes(250, '-'));
    const auto file = record("0.5 tap ENTER\n3 down SPACE\n3.5 up SPACE\n", 5);
    EXPECT_EQ(read_file(player.path() / "speed.spa"), Bytes(250, '-'));
    // The player's files change afterwards; the replay still starts from the recorded ones and
    // leaves the player's alone.
    write_file(player.path() / "speed.spa", Bytes(90, '-'));
    // This file was not there when the run started. A replay that worked in the player's directory
    // would find it, so its contents are checked afterwards together with the changed speed.spa.
    write_file(player.path() / "korvanex.sav", Bytes{'1', '\r', '\n'});
    const SimulatorRun run = simulate({"--replay", file.string()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(read_file(player.path() / "speed.spa"), Bytes(90, '-'));
    EXPECT_EQ(read_file(player.path() / "korvanex.sav"), (Bytes{'1', '\r', '\n'}));
}

// A difference in the data files does not stop the replay: it is reported, the replay goes on, and
// the checkpoints then show whether it mattered. The test expects both messages and the status for
// a difference, 3.
TEST_F(Recordings, OtherDataFilesAreWarnedOfAndTheReplayGoesOutOfStep) {
    const auto file = record("0.3 down ENTER\n1.5 up ENTER\n5 down RIGHT\n5.5 up RIGHT\n", 9);
    ScratchDirectory other_data;
    for (const auto& entry : std::filesystem::directory_iterator(data_directory))
        std::filesystem::copy(entry.path(), other_data.path() / entry.path().filename());
    Bytes ship = read_file(other_data.path() / "alus.dat");
    // One bit in the middle of the file, with the size unchanged, so the difference can only be
    // found by looking at the contents.
    ship[ship.size() / 2] ^= 1;
    write_file(other_data.path() / "alus.dat", ship);

    // The options are built by hand here because simulate() would put the usual data directory
    // back.
    SimulatorOptions options = parse_simulator_options({"--replay", file.string()});
    options.data_directory = other_data.path();
    std::ostringstream errors;
    EXPECT_EQ(run_simulator(options, errors), 3);
    EXPECT_NE(errors.str().find("the data files differ from the recorded run's (alus.dat)"),
              std::string::npos)
        << errors.str();
    EXPECT_NE(errors.str().find(": out of step at checkpoint "), std::string::npos) << errors.str();
}

TEST_F(Recordings, WhatIsKeptWhileRecordingReplaysToWhereItWasKept) {
    const KeptRun run = record_keeping(play_keys, 26);
    const std::vector<Recording>& kept = run.kept;
    ASSERT_GE(kept.size(), 10u) << "a recording is kept about once a second";
    EXPECT_EQ(kept.back(), run.whole) << "the whole recording is kept at the end";
    // Each part holds only what is new since the one before, and where the run stands: all the
    // parts together are the whole recording and little more (a run rewritten at each keeping
    // would write it many times over).
    const std::size_t whole = platform::encode_recording(run.whole).size();
    EXPECT_GE(run.file.size(), whole);
    // Allows 100 bytes of extra for each part. With 25 parts, for example, that is at most 2500
    // bytes over the whole recording, far less than repeating the run in each part would take.
    EXPECT_LT(run.file.size(), whole + 100 * run.parts.size());
    // The first, a middle and the last but one. The very last is left out because it was already
    // found equal to the whole recording. The check for ten entries above also keeps the
    // subtraction from going below zero.
    for (const std::size_t i : {std::size_t{0}, kept.size() / 2, kept.size() - 2}) {
        // Shows that the recording really stops partway. An exact outcome then means that the
        // replay ended where the keeping did and matched there.
        EXPECT_LT(kept[i].end_point, run.whole.end_point);
        const auto [outcome, message] = replay(kept[i]);
        EXPECT_EQ(outcome, Replayer::Outcome::exact) << "kept at " << i << ": " << message;
    }
}

TEST_F(Recordings, WhatIsKeptReachesWithinASecondOfEveryMomentOnEveryScreen) {
    // Moves in the menu, which waits for a key between them; play; the pause, left with SPACE
    // and then kept waiting until the run is stopped.
    constexpr const char* keys =
        "0.3 tap ENTER\n1.5 tap ENTER\n12.0 tap DOWN\n13.5 tap UP\n15.0 tap SPACE\n"
        "17.0 tap ESC\n19.5 tap SPACE\n21.0 tap ESC\n";
    const KeptRun run = record_keeping(keys, 24);
    const std::vector<Recording>& kept = run.kept;

    // Each key is kept within a second of its coming (and a frame, when it came in a delay).
    const Recording& whole = run.whole;
    // Eight taps of a press and a release make 16 bytes, and the prefixes of UP and DOWN, one for
    // the press and one for the release, add four.
    ASSERT_EQ(whole.keys.size(), 20u);  // UP and DOWN with their prefix
    for (std::size_t k = 0; k < whole.keys.size(); ++k) {
        // Finds the earliest kept recording with more than k keys, that is, the first that
        // includes key k.
        const auto first = std::find_if(kept.begin(), kept.end(),
                                        [&](const Recording& r) { return r.keys.size() > k; });
        ASSERT_NE(first, kept.end());
        // One second between keepings plus 50 ms for the frame. A key at 12.0 s, for example, must
        // be in a recording that ends no later than 13.05 s.
        EXPECT_LE(first->end_time - whole.keys[k].time, 1'050'000'000) << "key " << k;
    }
    // The pause that waits at the end had everything kept before the stop.
    ASSERT_GE(kept.size(), 2u);
    // The last entry is written when the run stops, so the one before it shows what was kept
    // during the wait. The final ESC comes at 21 s and the run stops at 24 s, which leaves time
    // for a keeping in between.
    EXPECT_EQ(kept[kept.size() - 2].keys, whole.keys) << "the last wait was not kept";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto [outcome, message] = replay(kept[i]);
        EXPECT_EQ(outcome, Replayer::Outcome::exact) << "kept at " << i << ": " << message;
    }
}

TEST_F(Recordings, APausedReplayStandsStillAndEachPaceTakesItsShareOfTheTime) {
    const Recording recording = platform::load_recording(record(play_keys, 26));
    platform::ReplayDirectory directory(recording.state_files, state_file_names());
    // The machine and the replayer are returned on the heap so that they can be questioned after
    // the run. Their addresses stay the same when the pair is moved, which matters because the
    // machine holds a pointer to the replayer.
    const auto replay_with = [&](platform::ReplayControls& controls, std::int64_t until) {
        directory.restore(recording.state_files);  // as the last replay's game left them
        platform::VirtualSetup setup = in_directory(directory.path(), data_directory);
        setup.until = until;
        auto machine = std::make_unique<platform::VirtualMachine>(std::move(setup));
        auto replayer = std::make_unique<Replayer>(recording, game_state_digests(), &controls);
        machine->attach_tap(replayer.get());
        game = GameState{};
        machine->run(game_main);
        return std::pair(std::move(machine), std::move(replayer));
    };

    platform::ReplayControls paused;
    paused.paused = true;
    const auto [still, still_replayer] = replay_with(paused, 3'000'000'000);
    // The machine's own time runs on to the limit while the game gets no frame at all. The outcome
    // is then cut short and not out of step, since nothing was compared that differed.
    EXPECT_EQ(still->now(), 3'000'000'000);
    EXPECT_EQ(still_replayer->frames(), 0u);
    EXPECT_EQ(still_replayer->outcome(), Replayer::Outcome::cut_short);

    // Each step doubles the speed, so the share of the recorded time is 1 divided by 2 to the
    // power of the step: step 2 gives 1/4, step 4 gives 1/16 and step -2 gives 4.
    for (const auto& [step, share] : {std::pair{2, 0.25}, {4, 0.0625}, {-2, 4.0}}) {
        platform::ReplayControls paced;
        paced.speed_step = step;
        // The limit of 200 s leaves room for the slowest pace, where 26 s recorded take about 104
        // s.
        const auto [machine, replayer] = replay_with(paced, 200'000'000'000);
        EXPECT_EQ(replayer->outcome(), Replayer::Outcome::exact)
            << step << ": " << replayer->message();
        // Within a twentieth of the share, so step 2 may take from 0.2375 to 0.2625 of the
        // recorded time.
        EXPECT_NEAR(static_cast<double>(machine->now()) / static_cast<double>(recording.end_time),
                    share, share / 20)
            << platform::replay_speed_text(step);
    }
}

TEST_F(Recordings, FramesAreWrittenFiftyASecondAtOneSize) {
    const auto file = record("0.3 tap ENTER\n", 2);
    const auto frames = scratch.path() / "frames";
    const SimulatorRun run = simulate({"--replay", file.string(), "--frames", frames.string()});
    EXPECT_EQ(run.status, 0) << run.errors;
    const auto count = std::distance(std::filesystem::directory_iterator(frames), {});
    // Two seconds at fifty a second, with two frames of leeway at the ends.
    EXPECT_NEAR(static_cast<double>(count), 100, 2);
    for (const char* name : {"000000.png", "000099.png"}) {
        const Bytes png = read_file(frames / name);
        ASSERT_GT(png.size(), 24u) << name;
        // In a PNG file bytes 16 to 23 hold the width and then the height, four bytes each with
        // the highest first: 0x0280 is 640 and 0x0190 is 400. The size check above keeps the slice
        // within the file.
        EXPECT_EQ((Bytes(png.begin() + 16, png.begin() + 24)),
                  (Bytes{0, 0, 2, 0x80, 0, 0, 1, 0x90}))
            << name << " is not 640 x 400";
    }
}

// A program that only waits for a key has the checkpoints of its wait (its beginning, and the
// point after its end), whether or not its frames are written as well.
TEST_F(Recordings, AWaitForAKeyHasItsCheckpointsWithOrWithoutFramesWritten) {
    for (const bool framed : {false, true}) {
        platform::VirtualSetup setup;
        setup.keys = platform::parse_key_script("0.5 tap ENTER\n");
        platform::VirtualMachine machine(std::move(setup));
        platform::Recorder recorder(Recording{}, {});
        platform::FrameWriter frames(scratch.path() / "frames", &recorder);
        // The frame writer stands in front of the recorder and has to pass on what it is told, or
        // the framed run would record fewer checkpoints. The cast gives both branches of the
        // choice one pointer type.
        machine.attach_tap(framed ? static_cast<platform::RunTap*>(&frames) : &recorder);
        machine.run([] {
            platform::getkey();
            // The poll after the key gives the run one more point, where the second checkpoint
            // falls. That is why its point is exactly one past the first.
            platform::poll();
        });
        const auto& checkpoints = recorder.recording().checkpoints;
        ASSERT_EQ(checkpoints.size(), 2u) << (framed ? "framed" : "plain");
        EXPECT_EQ(checkpoints[1].point, checkpoints[0].point + 1);
    }
}

TEST_F(Recordings, AOneWaveRunAsTheBotPlaysItReplaysAndAnUnknownProgramIsRefused) {
    // As the bot records it: at a player's pace, so that its replay can be watched.
    constexpr std::int32_t speed = 400;
    platform::Recording beginning = recording_start(platform::RecordedMachine::virtual_machine, 7,
                                                    player.path(), data_directory);
    // The program's name tells a replay what to run in place of the whole game. The values named
    // here must be those given to play_one_wave below, or the replay would run another wave than
    // the one recorded.
    beginning.program = one_wave_program(50, 2, speed);
    platform::Recorder recorder(std::move(beginning), game_state_digests());
    platform::VirtualSetup setup = in_directory(player.path(), data_directory);
    // The same 7 that was given to recording_start above, so that the recording tells the truth
    // about when the machine's clock began.
    setup.clock_start = 7;
    setup.keys = platform::parse_key_script("0.01 down SPACE\n0.5 down LEFT\n1.2 up LEFT\n");
    setup.until = 2'000'000'000;
    platform::VirtualMachine machine(std::move(setup));
    machine.attach_tap(&recorder);
    game = GameState{};
    machine.run([] { play_one_wave(50, 2, speed); });
    const platform::Recording& recorded = recorder.recording();
    ASSERT_EQ(recorded.program, "wave 50 2 400");
    // Without a speed the name leaves it out, so there are two valid forms, with three fields
    // after the word or with two.
    EXPECT_EQ(one_wave_program(50, 2), "wave 50 2");
    EXPECT_GT(recorded.checkpoints.size(), 2u);
    // 40 ms a frame, as play at that speed takes.
    EXPECT_NEAR(static_cast<double>(recorded.end_frames), 2.0 / 0.04, 3.0);

    const auto file = scratch.path() / "wave.kxr";
    ASSERT_TRUE(platform::save_recording(file, recorded));
    const auto frames = scratch.path() / "frames";
    const auto shot = scratch.path() / "shot.png";
    const SimulatorRun run = simulate(
        {"--replay", file.string(), "--frames", frames.string(), "--shot", "1:" + shot.string()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(shot));
    const auto shown = std::distance(std::filesystem::directory_iterator(frames),
                                     std::filesystem::directory_iterator());
    EXPECT_NEAR(static_cast<double>(shown), 2 * platform::FrameWriter::frames_per_second, 2.0);

    // Each name is close to a valid one: a word for the speed, speeds of 1 and 70000 that are not
    // accepted, a number too many and one too few. "0400" is refused although it would read as
    // 400, so a name has to be spelled just as one_wave_program writes it.
    for (const char* program : {"wave 50 2 backwards", "wave 50 2 1", "wave 50 2 0400",
                                "wave 50 2 70000", "wave 50 2 400 1", "wave 50"}) {
        platform::Recording unknown = recorded;
        unknown.program = program;
        ASSERT_TRUE(platform::save_recording(file, unknown));
        EXPECT_EQ(simulate({"--replay", file.string()}).errors,
                  "korvanex-sim: a recording of a program this build does not know ('" +
                      std::string(program) + "')\n");
    }
}

TEST_F(Recordings, RoundsPassedOverAreRecordedAndReplayedAsIfTheyHadRun) {
    // The speed screen below one: no step waits and the ball keeps moving, and the virtual
    // machine passes over whole rounds of it. The recording is the one every round would have
    // made, and its replay passes over them again and ends exactly at the recorded point.
    const std::string keys =
        "0.001 down LEFT\n0.001001 up LEFT\n0.012 down RIGHT\n0.012001 up RIGHT\n"
        "0.013 down RIGHT\n0.013001 up RIGHT\n0.02 down ENTER\n0.021 up ENTER\n";
    // Each call gets a new directory and the same keys, so the two recordings may differ only
    // through the passing over.
    const auto recorded = [&](bool pass_over) {
        ScratchDirectory dir;
        write_file(dir.path() / "speed.spa", {});
        platform::Recorder recorder(recording_start(platform::RecordedMachine::virtual_machine,
                                                    1'000'000'000, dir.path(), data_directory),
                                    game_state_digests());
        platform::VirtualSetup setup = setup_with_keys(keys, 0.2);
        setup.machine.current_directory = dir.path();
        setup.pass_over_loops = pass_over;
        platform::VirtualMachine machine(std::move(setup));
        machine.attach_tap(&recorder);
        game = GameState{};
        machine.run(game_main);
        // Checked both ways: rounds were passed over when asked for, and none otherwise. If
        // neither run had passed over any, the comparison below would succeed without showing
        // anything.
        EXPECT_EQ(machine.passed_over_points() > 0, pass_over)
            << machine.passed_over_points() << " points passed over";
        return recorder.recording();
    };
    const Recording passing = recorded(true);
    // Compares the encoded bytes, so anything that the file format keeps has to agree, not just
    // the checkpoints.
    EXPECT_TRUE(platform::encode_recording(passing) == platform::encode_recording(recorded(false)))
        << "the recordings differ";
    EXPECT_FALSE(passing.checkpoints.empty());

    platform::ReplayDirectory directory(passing.state_files, state_file_names());
    // No keys and no time limit are set for this machine: the keys come from the replayer, which
    // also ends the run at the recorded point.
    platform::VirtualSetup setup = in_directory(directory.path(), data_directory);
    Replayer replayer(passing, game_state_digests());
    platform::VirtualMachine machine(std::move(setup));
    machine.attach_tap(&replayer);
    game = GameState{};
    machine.run(game_main);
    EXPECT_EQ(replayer.outcome(), Replayer::Outcome::exact) << replayer.message();
    EXPECT_GT(machine.passed_over_points(), 0u) << "the replay ran every round";
}

TEST_F(Recordings, ReplayOptionsAreCheckedAndAnUnreadableRecordingRefused) {
    // A recording brings its own keys and is not recorded anew while it is replayed, so both
    // combinations are refused while the options are parsed. The files named here need not exist.
    EXPECT_THROW(parse_simulator_options({"--replay", "a.kxr", "--keys", "k.txt"}), UsageError);
    EXPECT_THROW(parse_simulator_options({"--replay", "a.kxr", "--record", "b.kxr"}), UsageError);
    const auto file = scratch.path() / "bad.kxr";
    write_file(file, Bytes{'n', 'o'});
    const SimulatorRun run = simulate({"--replay", file.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "korvanex-sim: " + file.string() + ": not a KORVANEX recording\n");
}

}  // namespace
