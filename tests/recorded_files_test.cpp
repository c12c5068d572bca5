// The files a recording keeps: each state file as far as the game reads it, however long it
// is, and each data file's digest, read a block at a time.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "app/recorded_game.h"
#include "app/simulator.h"
#include "input/speed_screen.h"
#include "recording/recorded_files.h"
#include "recording/sketched_digest.h"
#include "test_machine.h"

namespace {

// The string is made from a literal, which would end at a zero byte; the texts used here have
// none.
Bytes text(const std::string& characters) {
    return Bytes(characters.begin(), characters.end());
}

Bytes dashes(std::size_t count) {
    return Bytes(count, '-');
}

// The first part is taken by value, so the caller's bytes are left alone while the copy grows.
Bytes joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::optional<Bytes> kept_of(const platform::Recording& recording, const std::string& name) {
    // An empty result for a name that is found means the recording notes the file as missing. A
    // name that is not there at all fails the test as well, so the two cases cannot be confused.
    for (const platform::RecordedFile& file : recording.state_files)
        if (file.name == name) return file.bytes;
    ADD_FAILURE() << "no " << name << " in the recording";
    return std::nullopt;
}

TEST(RecordedFiles, AStateFileIsKeptAsFarAsTheGameReadsIt) {
    // The limit counts bytes of data, and a dropped carriage return is kept without counting. With
    // a limit of 3, the pairs of return and dash keep three pairs, 6 bytes. In two returns before
    // an A with a limit of 1, the second return is the one byte of data, so the A is left out. An
    // end-of-file mark is itself kept, and nothing after it.
    const struct {
        const char* name;
        std::uint64_t most_read;       // bytes of data
        std::optional<Bytes> content;  // nothing: no such file
        std::optional<Bytes> kept;
    } cases[] = {
        {"no file", 5, std::nullopt, std::nullopt},
        {"an empty file", 5, Bytes{}, Bytes{}},
        {"shorter than the most read", 5, dashes(4), dashes(4)},
        {"as long as the most read", 5, dashes(5), dashes(5)},
        {"longer", 5, dashes(9), dashes(5)},
        {"carriage returns are not data", 3, text("\r-\r-\r-\r-"), text("\r-\r-\r-")},
        {"nor one at the end", 2, text("--\r"), text("--")},
        // A carriage return after a dropped one is data.
        {"two carriage returns", 1, text("\r\rA"), text("\r\r")},
        {"an end-of-file mark ends it", 5, text("--\x1A----"), text("--\x1A")},
        {"a carriage return before the mark", 5, text("-\r\x1A-"), text("-\r\x1A")},
        {"past a block", 70'000, joined(text("\r"), dashes(80'000)),
         joined(text("\r"), dashes(70'000))},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        // Without content no file is written, which keeps a missing file apart from an empty one.
        if (c.content) write_file(dir.path() / "state", *c.content);
        const std::vector<platform::RecordedFile> files =
            platform::read_state_files(dir.path(), {{"state", c.most_read}});
        // A missing file still has its entry, with no bytes in it, so a replay can tell that it
        // was absent.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].name, "state");
        EXPECT_EQ(files[0].bytes.has_value(), c.kept.has_value()) << c.name;
        // The bytes are compared only when both sides have some; the check above has already
        // caught a difference in that.
        if (files[0].bytes && c.kept) {
            EXPECT_TRUE(*files[0].bytes == *c.kept) << c.name;
        }
    }
}

TEST(RecordedFiles, AHugeSparseSpeedFileIsKeptAsFarAsTheHighestSpeed) {
    ScratchDirectory dir;
    write_file(dir.path() / "speed.spa", {});
    // The file grows to 600 MiB without its bytes being written here, and the added part reads as
    // zeros. The recording must stop at about 51 MiB of it.
    std::filesystem::resize_file(dir.path() / "speed.spa", std::uintmax_t{600} << 20);
    // A directory under a state file's name has to be recorded as no file, not as an error.
    std::filesystem::create_directory(dir.path() / "korvanex.snd");  // no file the game reads
    const platform::Recording recording =
        recording_start(platform::RecordedMachine::virtual_machine, 0, dir.path(), data_directory);
    // The game reads no further: its highest speed.
    EXPECT_EQ(highest_speed, 53'687'091);
    const std::optional<Bytes> speed = kept_of(recording, "speed.spa");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->size(), 53'687'091u);
    // Every byte must be zero, which shows that the kept part is the file's own content through to
    // its end.
    EXPECT_EQ(std::count(speed->begin(), speed->end(), 0), 53'687'091);
    EXPECT_FALSE(kept_of(recording, "korvanex.snd"));
}

TEST(RecordedFiles, ADataFileIsDigestedWholeAcrossItsBlocks) {
    ScratchDirectory data, current;
    std::mt19937 random(7);
    // Three full blocks and a short one of 123 bytes, so both the joins and the remainder count.
    Bytes picture(3 * 65536 + 123);
    for (std::uint8_t& byte : picture)
        byte = static_cast<std::uint8_t>(random());
    write_file(data.path() / "alus.dat", picture);
    write_file(data.path() / "speed.spa", dashes(3));
    Bytes nearer = picture;
    // A single bit at the first byte of the second block: a digest that covered just the first
    // block would not tell the two pictures apart.
    nearer[65536] ^= 1;  // in the second block
    write_file(current.path() / "alien.dat", nearer);
    write_file(data.path() / "alien.dat", picture);

    // The current directory is searched before the data directory, so its alien.dat is the one
    // digested. The names in the last argument are left out, and so speed.spa has no digest.
    const std::vector<platform::DataFileDigest> digests =
        platform::digest_data_files(current.path(), data.path(), {"speed.spa"});
    const std::vector<platform::DataFileDigest> expected = {
        {"alien.dat", platform::digest_of(nearer)}, {"alus.dat", platform::digest_of(picture)}};
    EXPECT_EQ(digests, expected);
}

// What lies past the game's reading changes nothing: the run replays exactly from the kept part.
TEST(RecordedFiles, ARunWithLongStateFilesReplaysFromWhatWasKept) {
    ScratchDirectory dir;
    write_file(dir.path() / "speed.spa", joined(dashes(20), text("\x1A-------")));
    // The literal is split because a hexadecimal escape takes as many digits as follow: joined,
    // the a of "and" would become part of the last byte.
    write_file(dir.path() / "korvanex.snd", text("\x05\x02\x01\x01"
                                                 "and more"));
    write_file(dir.path() / "korvanex.sav", text("8 and more"));
    write_file(dir.path() / "keys.txt",
               text("2 down ENTER\n2.1 up ENTER\n4 down ENTER\n4.1 up ENTER\n"));
    const std::filesystem::path file = dir.path() / "run.kxr";
    // Returns the status together with the error text, so that a run counts as good just when it
    // gives 0 and reports nothing.
    const auto simulate = [&](const std::vector<std::string>& arguments) {
        SimulatorOptions o = parse_simulator_options(arguments);
        o.data_directory = data_directory;
        std::ostringstream errors;
        const int status = run_simulator(o, errors);
        return std::pair{status, errors.str()};
    };
    // The run ends at 6, after the last key at 4.1, so all four key events are in the recording.
    EXPECT_EQ(simulate({"--dir", dir.path().string(), "--keys", (dir.path() / "keys.txt").string(),
                        "--until", "6", "--record", file.string()}),
              std::pair(0, std::string()));
    const platform::Recording recording = platform::load_recording(file);
    // The 20 dashes and the mark are kept, 21 bytes, and the 7 dashes after it are dropped.
    EXPECT_EQ(kept_of(recording, "speed.spa"), joined(dashes(20), text("\x1A")));
    EXPECT_EQ(kept_of(recording, "korvanex.snd"), text("\x05\x02\x01\x01"));
    EXPECT_EQ(kept_of(recording, "korvanex.sav"), text("8"));
    // The replay is given the recording but no state directory, so its speed, sound and saved
    // files have to come from the kept bytes.
    EXPECT_EQ(simulate({"--replay", file.string()}), std::pair(0, std::string()));
}

}  // namespace
