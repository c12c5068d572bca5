// The recording file: what goes in comes out, a file cut short (a run killed while it was kept)
// is the run as far as its last whole record, and the reader refuses anything else with one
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

// The sample kept as the recorder keeps a run: a part a keeping, the run growing between them.
struct KeptLog {
    Bytes file;
    std::vector<std::size_t> ends;  // where each part ends
    std::vector<Recording> kept;    // the run as the file holds it after each part
};

KeptLog kept_log() {
    const Recording whole = sample_recording();
    KeptLog log;
    platform::RecordingLog writer;
    const auto keep = [&](const Bytes& part, Recording as_kept) {
        log.file.insert(log.file.end(), part.begin(), part.end());
        log.ends.push_back(log.file.size());
        log.kept.push_back(std::move(as_kept));
    };
    for (std::size_t n = 1; n <= 3; ++n) {
        // The first n keys, checkpoints and clock runs (the last of them not yet whole).
        Recording so_far = whole;
        so_far.keys.resize(n);
        so_far.checkpoints.resize(n - 1);
        so_far.clock.resize(n);
        so_far.clock.back().count = 1;
        platform::RunSoFar standing;
        standing.pending = n == 2 ? std::optional(whole.checkpoints[1]) : std::nullopt;
        const std::uint64_t last_checkpoint = standing.pending ? standing.pending->point
                                              : so_far.checkpoints.empty()
                                                  ? 0
                                                  : so_far.checkpoints.back().point;
        standing.point = std::max(so_far.keys.back().point, last_checkpoint) + 1;
        standing.frames = n;
        standing.time = static_cast<std::int64_t>(n) * 1'000'000'000;
        standing.checkpoint = {standing.point, 7, 7, 7, 7, 0, 0, 0, 0};
        const Bytes part = writer.kept_so_far(so_far, standing);
        Recording as_kept = so_far;
        if (standing.pending) as_kept.checkpoints.push_back(*standing.pending);
        as_kept.end_point = standing.point;
        as_kept.end_frames = standing.frames;
        as_kept.end_time = standing.time;
        as_kept.end = platform::RunEnd::stopped;
        as_kept.exit_status = 0;
        as_kept.final_checkpoint = standing.checkpoint;
        as_kept.kept_to_the_end = false;
        keep(part, as_kept);
    }
    keep(writer.ended(whole), whole);
    return log;
}

// A file's records as the format lays them out, read without their checks.
struct Record {
    std::uint8_t kind;
    Bytes body;
};
std::vector<Record> records_of(const Bytes& file) {
    std::vector<Record> records;
    for (std::size_t at = 10; at + 9 <= file.size();) {
        const std::uint32_t length = file[at + 1] | file[at + 2] << 8 | file[at + 3] << 16 |
                                     static_cast<std::uint32_t>(file[at + 4]) << 24;
        records.push_back(
            {file[at], Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 9),
                             file.begin() + static_cast<std::ptrdiff_t>(at + 9 + length))});
        at += 9 + length + 8;
    }
    return records;
}

// The records as a file, each with the checks the format describes, by the xxHash library
// itself: the low half of XXH3 of every byte before the head's check, and XXH3 of every byte
// before the record's.
Bytes sealed(const std::vector<Record>& records, std::uint8_t version = 4) {
    Bytes file = {0x89, 'K', 'X', 'R', '\r', '\n', 0x1A, '\n', version, 0};
    const auto little = [&](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    for (const Record& record : records) {
        file.push_back(record.kind);
        little(record.body.size(), 4);
        little(XXH3_64bits(file.data(), file.size()), 4);
        file.insert(file.end(), record.body.begin(), record.body.end());
        little(XXH3_64bits(file.data(), file.size()), 8);
    }
    return file;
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
    Recording cut = recording;
    cut.kept_to_the_end = false;
    cut.end = platform::RunEnd::stopped;
    cut.exit_status = 0;
    EXPECT_EQ(platform::decode_recording(platform::encode_recording(cut)), cut);
    // The checks are as the format describes them.
    const Bytes file = platform::encode_recording(recording);
    EXPECT_TRUE(sealed(records_of(file)) == file);
}

TEST(RecordingFormat, ARunKeptAPartAtATimeReadsAsKeptAfterEachPart) {
    const KeptLog log = kept_log();
    for (std::size_t i = 0; i < log.ends.size(); ++i)
        EXPECT_EQ(
            platform::decode_recording(Bytes(
                log.file.begin(), log.file.begin() + static_cast<std::ptrdiff_t>(log.ends[i]))),
            log.kept[i])
            << "after part " << i + 1;
    EXPECT_EQ(platform::decode_recording(log.file), sample_recording());
}

TEST(RecordingFormat, ForeignFilesAndOtherVersionsAreRefusedByName) {
    Bytes newer = platform::encode_recording(sample_recording());
    newer[8] = 5;
    Bytes older = platform::encode_recording(sample_recording());
    older[8] = 3;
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
         "a recording of format version 5; this program replays version 4"},
        {"an older version", older,
         "a recording of format version 3; this program replays version 4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.file), c.message) << c.what;
}

// A kill leaves the file cut anywhere: it reads as the run was kept by its last whole record,
// or, before any of the run was kept, is refused. A changed byte anywhere is damage.
TEST(RecordingFormat, ACutFileIsTheRunAsFarAsItsLastWholeRecordAndAChangedByteIsDamage) {
    const KeptLog log = kept_log();
    for (std::size_t length = 10; length < log.file.size(); ++length) {
        const Bytes cut(log.file.begin(), log.file.begin() + static_cast<std::ptrdiff_t>(length));
        const auto whole = std::find_if(log.ends.rbegin(), log.ends.rend(),
                                        [&](std::size_t end) { return end <= length; });
        if (whole == log.ends.rend()) {
            const std::string seen = refusal(cut);
            EXPECT_EQ(seen.rfind("damaged: the file ends before", 0), 0u)
                << "cut at " << length << ": " << seen;
            continue;
        }
        const std::size_t part = static_cast<std::size_t>(log.ends.rend() - whole) - 1;
        EXPECT_EQ(platform::decode_recording(cut), log.kept[part]) << "cut at " << length;
    }
    for (std::size_t at = 10; at < log.file.size(); ++at) {
        Bytes flipped = log.file;
        flipped[at] ^= 0x10;
        const std::string seen = refusal(flipped);
        EXPECT_EQ(seen.rfind("damaged", 0), 0u) << "byte " << at << ": " << seen;
    }
    Bytes more = log.file;
    more.push_back(0);
    EXPECT_EQ(refusal(more), "damaged: its contents do not make a whole recording")
        << "a byte after the end";
}

// Records that pass their checks but make no sense: huge counts, runs off the end, stray bytes,
// records out of their order. The reader must refuse each without crashing or allocating what
// the counts claim.
TEST(RecordingFormat, NonsenseUnderValidChecksIsRefused) {
    const std::vector<Record> good = records_of(kept_log().file);
    std::mt19937 random(13);
    int refused = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<Record> records = good;
        Record& record = records[random() % records.size()];
        for (int i = 0, changes = 1 + trial % 4; i < changes && !record.body.empty(); ++i)
            record.body[random() % record.body.size()] =
                static_cast<std::uint8_t>(random() % 3 == 0 ? 0xFF : random());
        if (trial % 7 == 0) record.body.push_back(static_cast<std::uint8_t>(random()));
        if (trial % 11 == 0) std::swap(records[1], records[random() % records.size()]);
        if (trial % 13 == 0) record.kind = static_cast<std::uint8_t>(random() % 5);
        const std::string seen = refusal(sealed(records));
        if (seen == "accepted") continue;  // some changes still make a recording
        ++refused;
        EXPECT_EQ(seen, "damaged: its contents do not make a whole recording");
    }
    EXPECT_GT(refused, 300) << "too few of the changes made nonsense to test the reader";
    // A run with no beginning, and a beginning with no run.
    EXPECT_EQ(refusal(sealed({good[1], good[2]})),
              "damaged: its contents do not make a whole recording");
    EXPECT_EQ(refusal(sealed({good[0]})), "damaged: the file ends before any of the run was kept");
    // A run kept before its end that says it ended (found by the fuzzer: written again, it
    // read back as stopped).
    std::vector<Record> exited = records_of(platform::encode_recording(sample_recording()));
    ASSERT_EQ(exited.back().kind, 3);
    exited.back().kind = 2;
    EXPECT_EQ(refusal(sealed(exited)), "damaged: its contents do not make a whole recording");
}

// Found by the fuzzer: key times whose steps sum past the largest time overflowed.
TEST(RecordingFormat, KeyTimesPastTheClocksRangeAreRefusedAsDamaged) {
    Recording r = sample_recording();
    constexpr std::int64_t far = 9'000'000'000'000'000'000;  // nanoseconds: the clock holds 9.2e18
    r.keys = {{5, 0x1D, far}, {9, 0x9D, far}};
    Bytes file = platform::encode_recording(r);
    ASSERT_EQ(refusal(file), "accepted");
    // The second key's step, 0, becomes the first's: together they pass the largest time.
    std::vector<Record> records = records_of(file);
    Bytes& body = records.back().body;
    const Bytes first{0x05, 0x1D}, second{0x04, 0x9D, 0x00};
    const auto step = std::search(body.begin(), body.end(), first.begin(), first.end()) + 2;
    const Bytes far_step(step, std::find_if(step, body.end(), [](auto b) { return b < 0x80; }) + 1);
    const auto at = std::search(body.begin(), body.end(), second.begin(), second.end());
    ASSERT_NE(at, body.end());
    const auto zero = body.erase(at + 2);
    body.insert(zero, far_step.begin(), far_step.end());
    EXPECT_EQ(refusal(sealed(records)), "damaged: its contents do not make a whole recording");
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
