#pragma once
// A recording: everything that reached the program from outside during one run, and
// checkpoints of what the program made of it.
//
// "When" is counted in poll points: every read of the key table (a poll) and every delay is
// one, in the order the program reaches them. That count is the same on every machine however
// long the real waits took, so a keyboard byte recorded at point 1234 reaches the program at
// point 1234 again when replayed. Frames are counted by delays; every `checkpoint_interval`
// frames a checkpoint holds a digest of the game's state and of the screen memory.
//
// The file format is in docs/recordings.md.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/digest.h"

namespace platform {

// A file that cannot be read as a recording; the message says why, in one sentence.
class RecordingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A checkpoint: digests of what the program had made of its run when a poll point began
// (before that point's keyboard bytes). Each sketch holds two bits of the digest of each of
// its parts, so that a replay that differs can say which part differs (docs/recordings.md).
struct Checkpoint {
    std::uint64_t point = 0;          // the poll point it was taken at
    std::uint64_t state = 0;          // the game's state, the frame buffer's contents included
    std::uint32_t state_sketch = 0;   // two bits for each of 16 groups of the state's values
    std::uint64_t screen = 0;         // the screen memory: mode, pixels, palette, text
    std::uint32_t screen_sketch = 0;  // two bits for each band of rows, the palette, the mode
    // The speaker since the checkpoint before: how many writes to its timer and gate, their
    // digest (each with its poll point), and two bits for each of the first 16.
    std::uint32_t speaker_changes = 0;
    std::uint64_t sound = 0;
    std::uint32_t sound_sketch = 0;
    // The console text shown since the checkpoint before; 0 when none was.
    std::uint64_t console = 0;
    bool operator==(const Checkpoint&) const = default;
};

struct RecordedFile {
    std::string name;
    std::optional<std::vector<std::uint8_t>> bytes;  // nothing: there was no such file
    bool operator==(const RecordedFile&) const = default;
};

struct DataFileDigest {
    std::string name;
    std::uint64_t digest = 0;
    bool operator==(const DataFileDigest&) const = default;
};

// The same calendar time read `count` times in a row.
struct ClockRun {
    std::int64_t seconds = 0;
    std::uint64_t count = 0;
    bool operator==(const ClockRun&) const = default;
};

struct RecordedKey {
    std::uint64_t point = 0;  // the poll point at which the byte reached the program
    std::uint8_t byte = 0;
    // The machine's time then, nanoseconds from its start: only for pacing a replay's waits
    // (kept to the microsecond).
    std::int64_t time = 0;
    bool operator==(const RecordedKey&) const = default;
};

enum class RecordedMachine : std::uint8_t { virtual_machine = 0, real_machine = 1 };
enum class RunEnd : std::uint8_t { stopped = 0, exited = 1 };

struct Recording {
    // 4: the file is a log of checked records, each what is new since the one before, so that
    // a run is kept by appending; a checkpoint's state holds the game's pace; a recording keeps
    // the three state files alone. (3: checkpoints hear the speaker and read the console, are
    // taken on screens that wait for a key, and are digested with XXH3; the header names the
    // game's version and build. 2: a poll point hands the game at most one keyboard byte.)
    static constexpr std::uint16_t format_version = 4;
    static constexpr std::uint32_t default_checkpoint_interval = 16;

    std::string game_version;  // of the game that made the recording
    std::string build;         // the source's commit it was built from, or "unknown"
    RecordedMachine machine = RecordedMachine::virtual_machine;
    std::int64_t calendar_start = 0;  // the calendar time when the run began
    std::uint32_t checkpoint_interval = default_checkpoint_interval;
    // What ran: empty for the whole game from its start; "wave CODE DIFFICULTY" for one wave
    // from its set-up, as the playtesting bot plays it.
    std::string program;
    std::vector<RecordedFile> state_files;   // as they were when the run began
    std::vector<DataFileDigest> data_files;  // the read-only files the run could read
    std::vector<ClockRun> clock;             // every reading of the calendar time, in order
    std::vector<RecordedKey> keys;           // in the order they reached the program
    // Every `checkpoint_interval` frames, and on a screen waiting for a key when the wait
    // begins, every half second of it, and when it ends; in the order of their points.
    std::vector<Checkpoint> checkpoints;

    // Where the run ended (or how far it had come when this was written).
    std::uint64_t end_point = 0;
    std::uint64_t end_frames = 0;
    std::int64_t end_time = 0;  // the machine's time, nanoseconds (to the microsecond)
    RunEnd end = RunEnd::stopped;
    int exit_status = 0;
    Checkpoint final_checkpoint;
    // False when the file ends where the recorder last kept it, before the run's end: the game
    // was killed then, or was still running.
    bool kept_to_the_end = true;

    bool operator==(const Recording&) const = default;
};

// Where a run stands when it is kept before its end: a replay of it stops here.
struct RunSoFar {
    std::optional<Checkpoint> pending;  // due where a wait ended, unless the same wait goes on
    std::uint64_t point = 0;
    std::uint64_t frames = 0;
    std::int64_t time = 0;
    Checkpoint checkpoint;  // at `point`
};

// Writes a recording's file a record at a time while the run goes on: each part holds what the
// recording holds that the parts before did not, and where the run stands, so that the file as
// it is after any whole part is the run kept so far (docs/recordings.md), and keeping it costs
// what is new, however long the run.
class RecordingLog {
  public:
    // The bytes to add to the file (its beginning too, the first time): the run so far.
    std::vector<std::uint8_t> kept_so_far(const Recording& recording, const RunSoFar& so_far);
    // The last bytes of the file: the rest of the run and its end.
    std::vector<std::uint8_t> ended(const Recording& recording);

  private:
    class Part;
    std::vector<std::uint8_t> part(const Recording& recording, const RunSoFar* so_far);

    Digest file_;  // every byte of the file so far
    bool begun_ = false;
    // How much of the recording the file holds, and its last values, which the next part's
    // steps are counted from.
    std::size_t clock_runs_ = 0;
    std::uint64_t clock_readings_of_last_run_ = 0;
    std::int64_t clock_seconds_ = 0;
    std::size_t keys_ = 0;
    std::uint64_t key_point_ = 0;
    std::int64_t key_time_ = 0;
    std::size_t checkpoints_ = 0;
    std::uint64_t checkpoint_point_ = 0;
};

// The whole file of a recording.
std::vector<std::uint8_t> encode_recording(const Recording& recording);
// Throws RecordingError for anything that is not a recording of a version this program reads.
// A file cut short (a run killed while it was kept) is the run as far as its last whole record.
Recording decode_recording(std::span<const std::uint8_t> bytes);
// Whether the bytes begin as a recording's file does, of whatever version.
bool looks_like_a_recording(std::span<const std::uint8_t> beginning);

// Written beside its place and renamed over it, so that a reader never sees half a file.
// False when it could not be written.
bool save_recording(const std::filesystem::path& path, const Recording& recording);
// Throws RecordingError, its message starting with the file's name, also for a recording no
// run could have made (check_reachable).
Recording load_recording(const std::filesystem::path& path);

}  // namespace platform
