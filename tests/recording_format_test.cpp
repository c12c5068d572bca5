// The recording file: what goes in comes out, and the reader refuses anything else with one
// clear message, whatever the bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "recording/recording.h"
#include "recording/sketched_digest.h"
#include "test_machine.h"

namespace {

using platform::Recording;
using platform::RecordingError;

Recording sample_recording() {
    Recording r;
    r.machine = platform::RecordedMachine::real_machine;
    r.calendar_start = 1'766'000'000;
    r.checkpoint_interval = 16;
    r.state_files = {
        {"speed.spa", Bytes(397, '-')}, {"korvanex.sav", std::nullopt}, {"korvanex.snd", Bytes{}}};
    r.data_files = {{"alus.dat", 0x0123456789ABCDEFULL}, {"waves.rkk", 0}};
    // The clock may step back (the player set the computer's clock) and far forward.
    r.clock = {{1'766'000'000, 3}, {1'766'000'001, 70000}, {1'765'999'000, 1}, {4'000'000'000, 2}};
    r.keys = {{5, 0x1D, 120'000'000},
              {5, 0xE0, 120'000'000},
              {9, 0x9D, 121'000'000},
              {1'000'000'000'000, 0x01, 3'600'000'000'000}};
    r.game_version = "1.01";
    r.build = "0123456789ab-dirty";
    // With and without the speaker's changes and console text, and digests of every size.
    r.checkpoints = {{1, 2, 3, 4, 5, 6, 7, 8, 9},
                     {17, ~0ULL, ~0U, 0, 0, 0, 0, 0, 0},
                     {1'000'000'000'000, 0x5555, 0x55, 0xAAAA, 0xAA, 70000, 1, 2, 0}};
    r.end_point = 1'000'000'000'001;
    r.end_frames = 55;
    r.end_time = 3'600'000'001'000;
    r.end = platform::RunEnd::exited;
    r.exit_status = -7;
    r.final_checkpoint = {r.end_point, 42, 43, 44, 45, 0, 0, 0, 46};
    return r;
}

// The trailer as the format describes it, by the xxHash library itself: XXH3 of the body, with
// the format's seed.
void seal(Bytes& file) {
    file.resize(file.size() - 8);
    std::uint64_t check = XXH3_64bits(file.data(), file.size()) ^ 0x4B5852;
    for (int i = 0; i < 8; ++i, check >>= 8)
        file.push_back(static_cast<std::uint8_t>(check));
}

std::string refusal(const Bytes& file) {
    try {
        platform::decode_recording(file);
    } catch (const RecordingError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(RecordingFormat, EverythingRecordedReadsBackTheSame) {
    const Recording recording = sample_recording();
    EXPECT_EQ(platform::decode_recording(platform::encode_recording(recording)), recording);
    EXPECT_EQ(platform::decode_recording(platform::encode_recording(Recording{})), Recording{});
}

TEST(RecordingFormat, ForeignFilesAndOtherVersionsAreRefusedByName) {
    Bytes newer = platform::encode_recording(sample_recording());
    newer[8] = 4;
    seal(newer);
    Bytes older = platform::encode_recording(sample_recording());
    older[8] = 2;
    seal(older);
    const struct {
        const char* what;
        Bytes file;
        std::string message;
    } cases[] = {
        {"an empty file", {}, "not a KORVANEX recording"},
        {"a key script", Bytes{'2', ' ', 't', 'a', 'p', ' ', 'E', 'N', 'T', 'E', 'R', '\n'},
         "not a KORVANEX recording"},
        {"a PNG", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13},
         "not a KORVANEX recording"},
        {"a newer version", newer,
         "a recording of format version 4; this program replays version 3"},
        {"an older version", older,
         "a recording of format version 2; this program replays version 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.file), c.message) << c.what;
}

TEST(RecordingFormat, EveryCutAndEveryFlippedByteIsRefusedAsDamaged) {
    const Bytes file = platform::encode_recording(sample_recording());
    for (std::size_t length = 10; length < file.size(); ++length) {
        const std::string seen = refusal(Bytes(file.begin(), file.begin() + length));
        EXPECT_EQ(seen.rfind("damaged", 0), 0u) << "cut at " << length << ": " << seen;
    }
    for (std::size_t at = 10; at < file.size(); ++at) {
        Bytes flipped = file;
        flipped[at] ^= 0x10;
        const std::string seen = refusal(flipped);
        EXPECT_EQ(seen.rfind("damaged", 0), 0u) << "byte " << at << ": " << seen;
    }
}

// Bodies that pass the check digest but make no sense: huge counts, runs off the end, stray
// bytes. The reader must refuse each without crashing or allocating what the counts claim.
TEST(RecordingFormat, NonsenseUnderAValidCheckDigestIsRefused) {
    const Bytes good = platform::encode_recording(sample_recording());
    std::mt19937 random(13);
    int refused = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        Bytes file = good;
        const int changes = 1 + trial % 4;
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = 10 + random() % (file.size() - 18);
            file[at] = static_cast<std::uint8_t>(random() % 3 == 0 ? 0xFF : random());
        }
        if (trial % 7 == 0) file.insert(file.end() - 8, static_cast<std::uint8_t>(random()));
        seal(file);
        const std::string seen = refusal(file);
        if (seen == "accepted") continue;  // some changes still make a recording
        ++refused;
        EXPECT_EQ(seen, "damaged: its contents do not make a whole recording");
    }
    EXPECT_GT(refused, 300) << "too few of the changes made nonsense to test the reader";
}

// Found by the fuzzer: key times whose steps sum past the largest time overflowed.
TEST(RecordingFormat, KeyTimesPastTheClocksRangeAreRefusedAsDamaged) {
    Recording r = sample_recording();
    constexpr std::int64_t far = 9'000'000'000'000'000'000;  // nanoseconds: the clock holds 9.2e18
    r.keys = {{5, 0x1D, far}, {9, 0x9D, far}};
    Bytes file = platform::encode_recording(r);
    ASSERT_EQ(refusal(file), "accepted");
    // The second key's step, 0, becomes the first's: together they pass the largest time.
    const Bytes first{0x05, 0x1D}, second{0x04, 0x9D, 0x00};
    const auto step = std::search(file.begin(), file.end(), first.begin(), first.end()) + 2;
    const Bytes far_step(step, std::find_if(step, file.end(), [](auto b) { return b < 0x80; }) + 1);
    const auto at = std::search(file.begin(), file.end(), second.begin(), second.end());
    ASSERT_NE(at, file.end());
    const auto zero = file.erase(at + 2);
    file.insert(zero, far_step.begin(), far_step.end());
    seal(file);
    EXPECT_EQ(refusal(file), "damaged: its contents do not make a whole recording");
}

TEST(RecordingFormat, FilesAreWrittenWholeAndLoadedWithTheirNameInEveryRefusal) {
    ScratchDirectory dir;
    const auto path = dir.path() / "run.kxr";
    ASSERT_TRUE(platform::save_recording(path, sample_recording()));
    EXPECT_EQ(platform::load_recording(path), sample_recording());
    ASSERT_TRUE(platform::save_recording(path, Recording{}));  // over the old one
    EXPECT_EQ(platform::load_recording(path), Recording{});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "a temporary file was left behind";

    write_file(dir.path() / "notes.txt", Bytes{'h', 'i'});
    std::filesystem::create_directory(dir.path() / "folder.kxr");
    for (const char* name : {"notes.txt", "missing.kxr", "folder.kxr"}) {
        try {
            platform::load_recording(dir.path() / name);
            ADD_FAILURE() << name << " was accepted";
        } catch (const RecordingError& error) {
            EXPECT_EQ(std::string(error.what()).rfind((dir.path() / name).string() + ": ", 0), 0u)
                << error.what();
        }
    }
    EXPECT_FALSE(platform::save_recording(dir.path() / "no" / "such" / "dir.kxr", Recording{}));
}

TEST(RecordingDigest, PiecesDigestLikeTheWholeAndEveryByteCounts) {
    Bytes bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    const std::uint64_t whole = platform::digest_of(bytes);
    for (const std::size_t cut : {1, 31, 32, 33, 500, 999}) {
        platform::Digest pieces;
        pieces.add(bytes.data(), cut);
        pieces.add(bytes.data() + cut, bytes.size() - cut);
        EXPECT_EQ(pieces.value(), whole) << "cut at " << cut;
    }
    for (const std::size_t at : {0, 31, 32, 640, 999}) {
        Bytes changed = bytes;
        changed[at] ^= 1;
        EXPECT_NE(platform::digest_of(changed), whole) << "byte " << at;
    }
    EXPECT_NE(platform::digest_of(Bytes(5, 0)), platform::digest_of(Bytes(6, 0)));
    // XXH3 of 64 bits with seed 0, as any program with the library computes it: its value for
    // no bytes, and a value added as its eight little-endian bytes.
    EXPECT_EQ(platform::digest_of(Bytes{}), 0x2D06800538D394C2ULL);
    platform::Digest value;
    value.add_value(0x0807060504030201ULL);
    EXPECT_EQ(value.value(), platform::digest_of(Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
