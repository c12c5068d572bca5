// The files a recording keeps: each state file as far as the game reads it, however long it
// is, and each data file's digest, read a block at a time.

#include <gtest/gtest.h>

#include <algorithm>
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

Bytes text(const std::string& characters) {
    return Bytes(characters.begin(), characters.end());
}

Bytes dashes(std::size_t count) {
    return Bytes(count, '-');
}

Bytes joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::optional<Bytes> kept_of(const platform::Recording& recording, const std::string& name) {
    for (const platform::RecordedFile& file : recording.state_files)
        if (file.name == name) return file.bytes;
    ADD_FAILURE() << "no " << name << " in the recording";
    return std::nullopt;
}

TEST(RecordedFiles, AStateFileIsKeptAsFarAsTheGameReadsIt) {
    const std::optional<std::uint8_t> none;
    const struct {
        const char* name;
        std::uint64_t most_read;           // bytes of data
        std::optional<std::uint8_t> mark;  // a byte of data that ends the reading
        std::optional<Bytes> content;      // nothing: no such file
        std::optional<Bytes> kept;
    } cases[] = {
        {"no file", 5, none, std::nullopt, std::nullopt},
        {"an empty file", 5, none, Bytes{}, Bytes{}},
        {"shorter than the most read", 5, none, dashes(4), dashes(4)},
        {"as long as the most read", 5, none, dashes(5), dashes(5)},
        {"longer", 5, none, dashes(9), dashes(5)},
        {"carriage returns are not data", 3, none, text("\r-\r-\r-\r-"), text("\r-\r-\r-")},
        {"nor one at the end", 2, none, text("--\r"), text("--")},
        // A carriage return after a dropped one is data.
        {"two carriage returns", 1, none, text("\r\rA"), text("\r\r")},
        {"an end-of-file mark ends it", 5, none, text("--\x1A----"), text("--\x1A")},
        {"a carriage return before the mark", 5, none, text("-\r\x1A-"), text("-\r\x1A")},
        {"past a block", 70'000, none, joined(text("\r"), dashes(80'000)),
         joined(text("\r"), dashes(70'000))},
        // The speed file's reading ends at a byte 255, which it reads.
        {"the reading's mark ends it", 5, 255, text("--\xFF---"), text("--\xFF")},
        {"a mark after a dropped carriage return", 5, 255, text("-\r\xFF-"), text("-\r\xFF")},
        {"an end-of-file mark before the reading's", 5, 255, text("-\x1A\xFF"), text("-\x1A")},
        {"the most read before the mark", 2, 255, text("--\xFF"), text("--")},
        {"the mark past a block", 70'000, 255, joined(dashes(65'536), text("-\xFF--")),
         joined(dashes(65'537), text("\xFF"))},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        if (c.content) write_file(dir.path() / "state", *c.content);
        const std::vector<platform::RecordedFile> files =
            platform::read_state_files(dir.path(), {{"state", c.most_read, c.mark}});
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].name, "state");
        EXPECT_EQ(files[0].bytes.has_value(), c.kept.has_value()) << c.name;
        if (files[0].bytes && c.kept) {
            EXPECT_TRUE(*files[0].bytes == *c.kept) << c.name;
        }
    }
}

TEST(RecordedFiles, AHugeSparseSpeedFileIsKeptAsFarAsTheHighestSpeed) {
    ScratchDirectory dir;
    write_file(dir.path() / "speed.spa", {});
    std::filesystem::resize_file(dir.path() / "speed.spa", std::uintmax_t{600} << 20);
    std::filesystem::create_directory(dir.path() / "korvanex.snd");  // no file the game reads
    const platform::Recording recording =
        recording_start(platform::RecordedMachine::virtual_machine, 0, dir.path(), data_directory);
    // The game reads no further: its highest speed.
    EXPECT_EQ(highest_speed, 53'687'091);
    const std::optional<Bytes> speed = kept_of(recording, "speed.spa");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->size(), 53'687'091u);
    EXPECT_EQ(std::count(speed->begin(), speed->end(), 0), 53'687'091);
    EXPECT_FALSE(kept_of(recording, "korvanex.snd"));
}

// What the game does not read of its folder (a link out of it, a folder) is recorded as absent,
// as the game finds it; a link inside the folder is read through, as the game reads it.
TEST(RecordedFiles, AStateFileTheGameDoesNotReadIsRecordedAsAbsent) {
    ScratchDirectory scratch;
    const std::filesystem::path folder = scratch.path() / "game";
    std::filesystem::create_directories(folder / "kept");
    const Bytes secret = text("the password is swordfish");
    write_file(scratch.path() / "secret", secret);
    std::filesystem::create_symlink("../secret", folder / "speed.spa");
    write_file(folder / "kept" / "settings", text("\x06\x04\x01\x01"));
    std::filesystem::create_symlink("kept/settings", folder / "korvanex.snd");
    std::filesystem::create_directory(folder / "korvanex.sav");
    const platform::Recording recording =
        recording_start(platform::RecordedMachine::virtual_machine, 0, folder, data_directory);
    EXPECT_EQ(kept_of(recording, "speed.spa"), std::nullopt);
    EXPECT_EQ(kept_of(recording, "korvanex.snd"), text("\x06\x04\x01\x01"));
    EXPECT_EQ(kept_of(recording, "korvanex.sav"), std::nullopt);
    const Bytes file = platform::encode_recording(recording);
    EXPECT_EQ(std::search(file.begin(), file.end(), secret.begin(), secret.end()), file.end());
}

TEST(RecordedFiles, ADataFileIsDigestedWholeAcrossItsBlocks) {
    ScratchDirectory data, current;
    std::mt19937 random(7);
    Bytes picture(3 * 65536 + 123);
    for (std::uint8_t& byte : picture)
        byte = static_cast<std::uint8_t>(random());
    write_file(data.path() / "alus.dat", picture);
    write_file(data.path() / "speed.spa", dashes(3));
    Bytes nearer = picture;
    nearer[65536] ^= 1;  // in the second block
    write_file(current.path() / "alien.dat", nearer);
    write_file(data.path() / "alien.dat", picture);

    const std::vector<platform::DataFileDigest> digests =
        platform::digest_data_files(current.path(), data.path(), {"speed.spa"});
    const std::vector<platform::DataFileDigest> expected = {
        {"alien.dat", platform::digest_of(nearer)}, {"alus.dat", platform::digest_of(picture)}};
    EXPECT_EQ(digests, expected);
}

// What lies past the game's reading changes nothing: the run replays exactly from the kept part.
TEST(RecordedFiles, ARunWithLongStateFilesReplaysFromWhatWasKept) {
    ScratchDirectory dir;
    write_file(dir.path() / "speed.spa", joined(dashes(20), text("\xFF-------\x1A--")));
    write_file(dir.path() / "korvanex.snd", text("\x05\x02\x01\x01"
                                                 "and more"));
    write_file(dir.path() / "korvanex.sav", text("8 and more"));
    write_file(dir.path() / "keys.txt",
               text("2 down ENTER\n2.1 up ENTER\n4 down ENTER\n4.1 up ENTER\n"));
    const std::filesystem::path file = dir.path() / "run.kxr";
    const auto simulate = [&](const std::vector<std::string>& arguments) {
        SimulatorOptions o = parse_simulator_options(arguments);
        o.data_directory = data_directory;
        std::ostringstream errors;
        const int status = run_simulator(o, errors);
        return std::pair{status, errors.str()};
    };
    EXPECT_EQ(simulate({"--dir", dir.path().string(), "--keys", (dir.path() / "keys.txt").string(),
                        "--until", "6", "--record", file.string()}),
              std::pair(0, std::string()));
    const platform::Recording recording = platform::load_recording(file);
    EXPECT_EQ(kept_of(recording, "speed.spa"), joined(dashes(20), text("\xFF")));
    EXPECT_EQ(kept_of(recording, "korvanex.snd"), text("\x05\x02\x01\x01"));
    EXPECT_EQ(kept_of(recording, "korvanex.sav"), text("8"));
    EXPECT_EQ(simulate({"--replay", file.string()}), std::pair(0, std::string()));
}

}  // namespace
