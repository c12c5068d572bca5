// The files a recording keeps: each state file as far as the game reads it, however long it
// is, and each data file's digest, read a block at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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

// A data file's digest covers what the game reads of it, and no more: a picture up to its slot's
// end or its first byte 255, the wave table's marks and entries up to the last entry of the
// waves the game reaches, each as its text-mode reading gives them. What the game never reads
// (bytes past that, a hole of a sparse file, a file it has no use for) changes nothing and
// costs nothing.
TEST(RecordedFiles, ADataFileIsDigestedAsFarAsTheGameReadsIt) {
    const Bytes alien = read_file(data_directory / "alien.dat");
    const Bytes waves = read_file(data_directory / "waves.rkk");
    ASSERT_EQ(alien.size(), 100u) << "an alien's slot";
    const auto sparse = [](std::uintmax_t hole, const Bytes& after) {
        return [hole, after](const std::filesystem::path& file) {
            { std::ofstream(file, std::ios::binary); }
            std::filesystem::resize_file(file, hole);
            std::ofstream(file, std::ios::binary | std::ios::app)
                .write(reinterpret_cast<const char*>(after.data()),
                       static_cast<std::streamsize>(after.size()));
        };
    };
    const auto content = [](const Bytes& bytes) {
        return [bytes](const std::filesystem::path& file) { write_file(file, bytes); };
    };
    Bytes stopped_early = alien;  // a 255 halfway, and other bytes after it
    stopped_early[50] = 255;
    Bytes stopped_early_too = stopped_early;
    std::fill(stopped_early_too.begin() + 51, stopped_early_too.end(), '7');
    Bytes changed_alien = alien, changed_waves = waves, spaced_waves = waves;
    changed_alien[99] ^= 1;
    changed_waves[waves.size() - 2] ^= 1;  // (the last byte follows the last entry)
    // Bytes between two entries, which the wave set-up's search passes over.
    const auto second_mark = std::find(spaced_waves.begin() + 1, spaced_waves.end(), '!');
    spaced_waves.insert(second_mark, {'\n', 'z', 0});
    Bytes carriage_returns;  // each dropped
    for (const std::uint8_t byte : alien)
        carriage_returns.insert(carriage_returns.end(), {'\r', byte});
    const struct {
        const char* what;
        const char* name;
        std::function<void(const std::filesystem::path&)> make;  // in the current directory
        std::optional<Bytes> digested_as;                        // nothing: as the installed file
    } cases[] = {
        {"a picture with more after its slot's end", "alien.dat",
         content(joined(alien, Bytes(5000, '1'))), std::nullopt},
        {"a picture of 8 GB, sparse", "alien.dat", sparse(std::uintmax_t{8} << 30, {}),
         Bytes(100, 0)},
        {"a picture that a 255 ends early", "alien.dat", content(stopped_early_too),
         Bytes(stopped_early.begin(), stopped_early.begin() + 51)},
        {"a picture with its last byte changed", "alien.dat", content(changed_alien),
         changed_alien},
        {"a picture in carriage returns", "alien.dat", content(carriage_returns), std::nullopt},
        {"the wave table with more after its last entry", "waves.rkk",
         content(joined(waves, Bytes(100'000, '!'))), std::nullopt},
        {"the wave table with bytes between two entries", "waves.rkk", content(spaced_waves),
         std::nullopt},
        {"the wave table after a hole of 1 GB", "waves.rkk", sparse(std::uintmax_t{1} << 30, waves),
         std::nullopt},
        {"the wave table with its last entry changed", "waves.rkk", content(changed_waves),
         changed_waves},
    };
    const auto digest_of_data = [](const std::string& name, const Bytes& bytes) {
        ScratchDirectory dir;
        write_file(dir.path() / name, bytes);
        for (const auto& d : recording_start(platform::RecordedMachine::virtual_machine, 0,
                                             dir.path(), data_directory)
                                 .data_files)
            if (d.name == name) return d.digest;
        return std::uint64_t{0};
    };
    for (const auto& c : cases) {
        ScratchDirectory current;
        c.make(current.path() / c.name);
        const platform::Recording recording = recording_start(
            platform::RecordedMachine::virtual_machine, 0, current.path(), data_directory);
        const platform::Recording installed = recording_start(
            platform::RecordedMachine::virtual_machine, 0, data_directory, data_directory);
        ASSERT_EQ(recording.data_files.size(), 16u) << c.what;
        for (std::size_t i = 0; i < recording.data_files.size(); ++i) {
            const platform::DataFileDigest& digest = recording.data_files[i];
            if (digest.name != c.name) {
                EXPECT_EQ(digest, installed.data_files[i]) << c.what;
                continue;
            }
            if (!c.digested_as) {
                EXPECT_EQ(digest, installed.data_files[i]) << c.what;
            } else {
                EXPECT_NE(digest, installed.data_files[i]) << c.what;
                // The data as the game reads it, written out alone, digests the same.
                if (c.digested_as->size() <= 100)
                    EXPECT_EQ(digest.digest, platform::digest_of(*c.digested_as)) << c.what;
                else
                    EXPECT_EQ(digest.digest, digest_of_data(c.name, *c.digested_as)) << c.what;
            }
        }
    }

    // The data directory's other files are none of the game's.
    ScratchDirectory other_data;
    for (const auto& entry : std::filesystem::directory_iterator(data_directory))
        std::filesystem::copy(entry.path(), other_data.path() / entry.path().filename());
    write_file(other_data.path() / "notes.txt", text("not the game's"));
    const platform::Recording with_notes = recording_start(
        platform::RecordedMachine::virtual_machine, 0, other_data.path(), other_data.path());
    for (const platform::DataFileDigest& digest : with_notes.data_files)
        EXPECT_NE(digest.name, "notes.txt");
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
