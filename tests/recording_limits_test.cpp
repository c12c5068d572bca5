// Recordings whose numbers no run could reach are refused before they are replayed, each with
// one line that says what is wrong, and status 2.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "app/simulator.h"
#include "recording/recording.h"
#include "recording/recording_limits.h"
#include "test_machine.h"

namespace {

using platform::Recording;

// A stopped run of the whole game, its digest valid whatever a case changes.
Recording plain_run() {
    Recording r;
    r.calendar_start = 1'000'000'000;
    // Every number starts within reach, so a case fails only for what it changes: the keys at
    // points 40 and 41 come before the end at 100, their times of 2.0 and 2.1 s before the end at
    // 3.0 s, and 20 frames fit in 100 points.
    r.keys = {{40, 0x1C, 2'000'000'000}, {41, 0x9C, 2'100'000'000}};
    r.end_point = 100;
    r.end_frames = 20;
    r.end_time = 3'000'000'000;
    return r;
}

// The status and what the simulator said when told to replay the file.
std::pair<int, std::string> replay(const std::filesystem::path& file) {
    // The path goes through the simulator's own option parser, so a case takes the same way in as
    // a replay asked for by its options.
    SimulatorOptions o = parse_simulator_options({"--replay", file.string()});
    o.data_directory = data_directory;
    std::ostringstream errors;
    const int status = run_simulator(o, errors);
    return {status, errors.str()};
}

TEST(RecordingLimits, ARunNoMachineCouldMakeIsRefusedInOneLine) {
    // One more than the largest std::int64_t, so a check that compared points as signed numbers
    // would go wrong here.
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    const struct {
        const char* name;
        std::function<void(Recording&)> change;
        const char* said;
    } cases[] = {
        {"an end at 2^63", [](Recording& r) { r.end_point = top; }, "it ends at poll point"},
        {"an end past the furthest point",
         [](Recording& r) { r.end_point = platform::furthest_point + 1; }, "it ends at poll point"},
        {"the largest end", [](Recording& r) { r.end_point = ~std::uint64_t{0}; },
         "it ends at poll point"},
        {"more frames than points", [](Recording& r) { r.end_frames = 101; }, "frames in 100"},
        {"a key at 2^63",
         [](Recording& r) {
             // The end moves along with the key, so the key does not lie past the end of its run.
             // The message expected is therefore the one about the end.
             r.end_point = top;
             r.keys.back().point = top;
         },
         "it ends at poll point"},
        {"keys whose points wrapped round",
         [](Recording& r) {
             // The points fall from 40 to 3 while both times stay 0, so only the order of the
             // points is wrong.
             r.keys = {{40, 0x1C, 0}, {3, 0x9C, 0}};
         },
         "before the key ahead"},
        {"an end time past the clock",
         [](Recording& r) { r.end_time = std::numeric_limits<std::int64_t>::max() - 999; },
         "its end is at"},
        {"a key before the machine started", [](Recording& r) { r.keys.front().time = -1'000; },
         "key 1 is at -1000"},
        {"a key time past the clock",
         [](Recording& r) { r.keys.back().time = platform::furthest_run_time + 1'000; },
         "key 2 is at"},
    };
    ScratchDirectory dir;
    for (const auto& c : cases) {
        // A fresh run for each case, so no change carries over into the next one.
        Recording recording = plain_run();
        c.change(recording);
        const std::filesystem::path file = dir.path() / "crafted.kxr";
        // Saving must succeed even with these numbers: the refusal under test comes when the file
        // is replayed.
        ASSERT_TRUE(platform::save_recording(file, recording));
        const auto [status, said] = replay(file);
        EXPECT_EQ(status, 2) << c.name;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find("crafted.kxr: a run that no machine could make: "), std::string::npos)
            << said;
        // The first line break must be the last character, so there is exactly one line. Empty
        // output would also pass here, as npos equals size() - 1 when the size is 0, but the
        // searches above fail on it.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << c.name << ": " << said;
    }
}

TEST(RecordingLimits, TheFurthestReachOfEachNumberIsAccepted) {
    Recording recording = plain_run();
    recording.end_point = platform::furthest_point;
    // As many frames as points is still allowed; one more, like the 101 in 100 above, is not.
    recording.end_frames = platform::furthest_point;
    recording.end_time = platform::furthest_run_time;
    // Two keys may share a point and a time, and the last may fall on the very end: the limits
    // belong to the accepted range.
    recording.keys = {
        {1, 0x1C, 0}, {1, 0x9C, 0}, {platform::furthest_point, 0x01, platform::furthest_run_time}};
    // The check is called directly, because replaying a run this long is not what is tested.
    EXPECT_NO_THROW(platform::check_reachable(recording));
    EXPECT_NO_THROW(platform::check_reachable(plain_run()));
}

TEST(RecordingLimits, ARefusedFileIsSaidWhatIsWrongWithIt) {
    ScratchDirectory dir;
    const std::filesystem::path big = dir.path() / "big.kxr";
    const std::filesystem::path other = dir.path() / "other.kxr";
    const Bytes recording = platform::encode_recording(plain_run());
    write_file(big, recording);
    // Both files grow to the same 300 MiB, or 300 * 1,048,576 = 314,572,800 bytes, and differ in
    // how they begin. The foreign one must be called foreign, not too big.
    write_file(other, Bytes(64, 'x'));
    // Sparse: they cost the disk nothing.
    std::filesystem::resize_file(big, std::uintmax_t{300} << 20);
    std::filesystem::resize_file(other, std::uintmax_t{300} << 20);

    std::filesystem::create_directory(dir.path() / "folder.kxr");
    const struct {
        std::filesystem::path file;
        const char* said;
    } cases[] = {
        {big, "big.kxr: too big to replay (314572800 bytes"},
        {other, "other.kxr: not a KORVANEX recording"},
        {dir.path() / "none.kxr", "none.kxr: no such recording"},
        {dir.path() / "folder.kxr", "folder.kxr: a directory, not a recording"},
        {"/dev/null", "/dev/null: not a regular file"},
    };
    for (const auto& c : cases) {
        const auto [status, said] = replay(c.file);
        EXPECT_EQ(status, 2) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

}  // namespace
