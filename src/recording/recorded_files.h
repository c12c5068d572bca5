#pragma once
// The files a recording keeps: the state files as the run found them, and digests of the
// read-only data files; and the scratch directory a replay runs in.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording/recording.h"

namespace platform {

// A state file, and how far the game reads it: at most `most_read` bytes of data (as its
// reading in text mode gives them: carriage returns dropped, nothing past an end-of-file mark),
// and not past a byte of data `end_mark` (255 ends the speed file), which it reads.
struct StateFileReading {
    std::string name;
    std::uint64_t most_read = 0;
    std::optional<std::uint8_t> end_mark;
};

// The named files of a directory as they are now, as far as the game reads them: a replay
// finds all it would read, and a file of any length costs the recording no more than that. A
// file the game does not read (absent, unreadable, a symbolic link out of the directory: see
// platform::open_state_file) is recorded as absent. Read a block at a time, as the game reads.
std::vector<RecordedFile> read_state_files(const std::filesystem::path& directory,
                                           const std::vector<StateFileReading>& readings);

// How far the game reads one of its data files, told the file's data a byte at a time as the
// game's text-mode reading gives them (carriage returns dropped, nothing past a byte 26).
class DataFileReading {
  public:
    virtual ~DataFileReading() = default;
    // Takes the next byte of data; false once the game reads no further.
    virtual bool take(std::uint8_t byte) = 0;
    // The byte the game reads on to now, passing over every other: nothing when it reads each.
    virtual std::optional<std::uint8_t> reads_on_to() const { return std::nullopt; }
};

struct DataFileReader {
    std::string name;
    std::function<std::unique_ptr<DataFileReading>()> reading;
};

// Each data file as the program would find it (in the current directory first, in the data
// directory when the current one has nothing of that name), digested as far as the game reads
// it: the digest of the bytes of data `reading` takes, in order (those it passes over left
// out, as the game's search leaves them). A huge file, or a sparse one, costs no more than the
// game's own reading of it. A file that is in neither, or cannot be read, has no digest.
std::vector<DataFileDigest> digest_data_files(const std::filesystem::path& current_directory,
                                              const std::filesystem::path& data_directory,
                                              const std::vector<DataFileReader>& readers);

// The names of the data files whose digests differ between two lists (or are in only one).
std::vector<std::string> differing_data_files(const std::vector<DataFileDigest>& recorded,
                                              const std::vector<DataFileDigest>& found);

// A fresh directory holding the recorded state files, removed with this object: a replay
// works in it and leaves the player's own files alone. The recording must keep each of the
// game's state files (`names`) once, whether there or absent, and nothing else: a file of any
// other name (a data file's, say) would be read in place of the installed one. Throws
// RecordingError, naming the file, otherwise.
class ReplayDirectory {
  public:
    ReplayDirectory(const std::vector<RecordedFile>& files, const std::vector<std::string>& names);
    ~ReplayDirectory();
    ReplayDirectory(const ReplayDirectory&) = delete;
    ReplayDirectory& operator=(const ReplayDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Back as it was made, with these files alone, for the program to run again from its start.
    void restore(const std::vector<RecordedFile>& files) const;

  private:
    void write_into(const RecordedFile& file) const;

    std::filesystem::path path_;
};

}  // namespace platform
