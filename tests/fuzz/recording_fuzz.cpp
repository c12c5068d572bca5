// The recording reader: any bytes are a recording or refused with a RecordingError, and a
// recording it accepts, written again, reads back as the same recording in the same bytes.
// What it accepts and a machine could reach is replayed, for so many poll points: whatever the
// recording holds, the replay ends by itself, with an outcome and, out of step, a message.
//
// The input is tried as it is, and sealed: taken as a recording's body and given the check
// digest a recording ends with (eight bytes, low first: the body's digest exclusive-or "KXR"),
// so that the fuzzer reaches past the digest into the body.

#include <functional>
#include <optional>

#include "app/recorded_game.h"
#include "fuzz_support.h"
#include "recording/recorded_files.h"
#include "recording/recording.h"
#include "recording/recording_limits.h"
#include "recording/replayer.h"
#include "recording/sketched_digest.h"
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
        directory.emplace(recording.state_files);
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

void check(std::span<const std::uint8_t> bytes) {
    platform::Recording recording;
    try {
        recording = platform::decode_recording(bytes);
    } catch (const platform::RecordingError&) {
        return;
    }
    const std::vector<std::uint8_t> written = platform::encode_recording(recording);
    const platform::Recording again = platform::decode_recording(written);
    FUZZ_CHECK(again == recording);
    FUZZ_CHECK(platform::encode_recording(again) == written);
    replay(std::move(recording));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check({data, size});
    std::vector<std::uint8_t> sealed(data, data + size);
    const std::uint64_t digest = platform::digest_of({data, size}) ^ 0x4B5852;
    for (int i = 0; i < 8; ++i)
        sealed.push_back(static_cast<std::uint8_t>(digest >> (8 * i)));
    check(sealed);
    return 0;
}
