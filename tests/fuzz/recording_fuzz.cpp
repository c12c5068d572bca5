// The recording reader, and the log a recording's file is: any bytes are a recording or refused
// with a RecordingError; a recording it accepts, written again, reads back as the same recording
// in the same bytes; and the file cut anywhere is refused or is the same run kept less far (its
// keys and checkpoints the first of the whole's, its clock readings no more), as a kill leaves
// it. What it accepts and a machine could reach is replayed, for so many poll points: whatever
// the recording holds, the replay ends by itself, with an outcome and, out of step, a message.
//
// The input is tried as it is, and sealed: taken as a run of records, each a byte of its kind,
// a byte of its body's length and the body, and written out as a file with every check a
// record carries, so that the fuzzer reaches past the checks into the records' bodies.

#include <algorithm>
#include <functional>
#include <optional>

#include "app/recorded_game.h"
#include "fuzz_support.h"
#include "recording/recorded_files.h"
#include "recording/recording.h"
#include "recording/recording_limits.h"
#include "recording/replayer.h"
#include "recording/sketched_digest.h"
#include "shell/start_up.h"
#include "state/game_state.h"

namespace {

// Enough for the menu and a few frames of play; a replay stops there.
constexpr std::uint64_t point_budget = 20'000;
constexpr std::int64_t time_budget = 120'000'000'000;  // nanoseconds of the virtual clock

// The replayer, stopped once the budget of poll points is spent.
class Budgeted : public platform::TapInFront {
  public:
    explicit Budgeted(platform::RunTap& replayer) : TapInFront(&replayer) {}

    std::int64_t before_point(platform::Machine& machine, platform::PointKind kind,
                              std::int64_t nanoseconds) override {
        if (++points_ > point_budget) throw platform::ProgramStopped{};
        return TapInFront::before_point(machine, kind, nanoseconds);
    }
    std::uint64_t points_to_pass_over() const override {
        const std::uint64_t left = points_ < point_budget ? point_budget - points_ : 0;
        return std::min(left, TapInFront::points_to_pass_over());
    }
    void passed_over(std::uint64_t points) override {
        points_ += points;
        TapInFront::passed_over(points);
    }

  private:
    std::uint64_t points_ = 0;
};

void replay(platform::Recording recording) {
    std::function<void()> program;
    std::optional<platform::ReplayDirectory> directory;
    try {
        platform::check_reachable(recording);
        program = recorded_program(recording);
        directory.emplace(recording.state_files, state_file_names());
    } catch (const platform::RecordingError&) {
        return;
    }
    platform::VirtualSetup setup = fuzz::scratch_setup();
    setup.machine.current_directory = directory->path();
    setup.clock_start = recording.calendar_start;
    setup.until = time_budget;
    platform::Replayer replayer(std::move(recording), game_state_digests());
    Budgeted budgeted(replayer);
    platform::VirtualMachine machine(std::move(setup));
    machine.attach_tap(&budgeted);
    game = GameState{};
    const fuzz::QuietErrors quiet;
    machine.run(program);
    FUZZ_CHECK((replayer.outcome() == platform::Replayer::Outcome::out_of_step) ==
               !replayer.message().empty());
}

std::optional<platform::Recording> decoded(std::span<const std::uint8_t> bytes) {
    try {
        return platform::decode_recording(bytes);
    } catch (const platform::RecordingError&) {
        return std::nullopt;
    }
}

template <typename T>
bool begins_with(const std::vector<T>& whole, std::span<const T> part) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// The file cut at `length` is the run kept less far, or refused.
void check_cut(std::span<const std::uint8_t> file, const platform::Recording& whole,
               std::size_t length) {
    const std::optional<platform::Recording> cut = decoded(file.first(length));
    if (!cut) return;
    FUZZ_CHECK(begins_with<platform::RecordedKey>(whole.keys, cut->keys));
    // Its last checkpoint may be one due at a wait's end that the whole run went on past.
    std::span<const platform::Checkpoint> checkpoints = cut->checkpoints;
    if (!checkpoints.empty()) checkpoints = checkpoints.first(checkpoints.size() - 1);
    FUZZ_CHECK(begins_with<platform::Checkpoint>(whole.checkpoints, checkpoints));
    FUZZ_CHECK(cut->clock.size() <= whole.clock.size());
    for (std::size_t i = 0; i < cut->clock.size(); ++i) {
        FUZZ_CHECK(cut->clock[i].seconds == whole.clock[i].seconds);
        FUZZ_CHECK(cut->clock[i].count <= whole.clock[i].count);
    }
    FUZZ_CHECK(cut->state_files == whole.state_files && cut->program == whole.program);
}

void check(std::span<const std::uint8_t> bytes, std::size_t cut_at) {
    const std::optional<platform::Recording> recording = decoded(bytes);
    if (!recording) return;
    const std::vector<std::uint8_t> written = platform::encode_recording(*recording);
    const platform::Recording again = platform::decode_recording(written);
    FUZZ_CHECK(again == *recording);
    FUZZ_CHECK(platform::encode_recording(again) == written);
    check_cut(bytes, *recording, cut_at % (bytes.size() + 1));
    replay(*recording);
}

// The input as the records of a file: each a byte of its kind (1 to 3 as they are, others as
// they come), a byte of its body's length, and the body.
std::vector<std::uint8_t> sealed(std::span<const std::uint8_t> input) {
    static constexpr std::uint8_t beginning[] = {0x89, 'K', 'X', 'R', '\r', '\n', 0x1A, '\n', 4, 0};
    std::vector<std::uint8_t> file(std::begin(beginning), std::end(beginning));
    platform::Digest digest;
    digest.add(file);
    const auto add = [&](std::span<const std::uint8_t> bytes) {
        file.insert(file.end(), bytes.begin(), bytes.end());
        digest.add(bytes);
    };
    for (std::size_t at = 0; at + 2 <= input.size();) {
        const std::uint8_t kind = input[at];
        const std::size_t length = std::min<std::size_t>(input[at + 1], input.size() - at - 2);
        const std::uint8_t head[] = {kind, static_cast<std::uint8_t>(length), 0, 0, 0};
        add(head);
        const auto head_check = static_cast<std::uint32_t>(digest.value());
        std::uint8_t check_bytes[8];
        for (int i = 0; i < 4; ++i)
            check_bytes[i] = static_cast<std::uint8_t>(head_check >> (8 * i));
        add({check_bytes, 4});
        add(input.subspan(at + 2, length));
        const std::uint64_t check = digest.value();
        for (int i = 0; i < 8; ++i)
            check_bytes[i] = static_cast<std::uint8_t>(check >> (8 * i));
        add({check_bytes, 8});
        at += 2 + length;
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t cut_at = size > 0 ? data[size - 1] * 131u + size : 0;
    check({data, size}, cut_at);
    check(sealed({data, size}), cut_at);
    return 0;
}
