/*
 * Gathers a run's files for a recording and lays them out again for a replay. State files are kept
 * as raw bytes and data files as digests, both only as far as the game's text-mode reading goes.
 * Two digest lists can then be compared by name. For a replay, the kept state files are checked
 * against the expected names and written into a temporary directory that lives as long as its
 * object.
 */
#include "recording/recorded_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <span>

#include "platform/digest.h"
#include "platform/dos_file.h"

namespace platform {

namespace {

constexpr std::size_t block_size = 64 * 1024;  // as the game's own files are read
constexpr std::uint8_t carriage_return = 13, end_of_file_mark = 26;

// Hands `take` the bytes of the file open on `descriptor` a block at a time until it returns
// false or the file ends, and closes it; false when it cannot be read.
bool read_in_blocks(int descriptor,
                    const std::function<bool(std::span<const std::uint8_t>)>& take) {
    if (descriptor < 0) return false;
    std::vector<std::uint8_t> block(block_size);
    bool read = true;
    for (;;) {
        const ssize_t got = ::read(descriptor, block.data(), block.size());
        // A signal can interrupt a read before it gives any bytes; that is no failure, so the read
        // is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) read = false;
        // At the end of the file `got` is 0 and `take` is not called. Stopping early because
        // `take` had enough still counts as a successful read.
        if (got <= 0 || !take({block.data(), static_cast<std::size_t>(got)})) break;
    }
    ::close(descriptor);
    return read;
}

// The beginning of a state file that the game's reading in text mode takes, up to the byte
// that ends it (an end-of-file mark, or the reading's own mark) or the most it reads: what lies
// past it the game never sees.
std::optional<std::vector<std::uint8_t>> read_as_far_as_the_game(
    const std::filesystem::path& directory, const StateFileReading& reading) {
    std::vector<std::uint8_t> bytes;
    // This count and the carriage return flag live outside the lambda because they carry over from
    // one block to the next. Only data counts towards `most_read`, while the bytes kept are the
    // raw ones: with `most_read` 2, the bytes 65 13 66 67 are kept as 65 13 66.
    std::uint64_t data = 0;
    bool dropped_carriage_return = false;
    std::string cause;
    const int descriptor = open_state_file(directory, reading.name, cause);
    if (descriptor < 0) return std::nullopt;
    const bool read = read_in_blocks(descriptor, [&](std::span<const std::uint8_t> block) {
        std::size_t taken = 0;
        bool more = data < reading.most_read;
        while (more && taken < block.size()) {
            const std::uint8_t byte = block[taken++];
            if (byte == end_of_file_mark) {
                // The mark was already counted in `taken`, so it is kept and a later reading of
                // the copy stops at the same place.
                more = false;
            } else if (byte == carriage_return && !dropped_carriage_return) {
                // Only the first of two carriage returns in a row is dropped: 13 13 gives one byte
                // of data, and a third 13 would be dropped again.
                dropped_carriage_return = true;
            } else {
                dropped_carriage_return = false;
                // The byte counts before the limits are tested, so the end mark itself is kept.
                // Without an end mark the comparison is always true, and only the count or an
                // end-of-file mark stops the reading.
                more = ++data < reading.most_read && byte != reading.end_mark;
            }
        }
        bytes.insert(bytes.end(), block.begin(),
                     block.begin() + static_cast<std::ptrdiff_t>(taken));
        return more;
    });
    // An error partway through discards what was read: the file is recorded as absent, not as a
    // shorter one.
    if (!read) return std::nullopt;
    return bytes;
}

// The digest of what the game reads of the file open in `file`: nothing when it cannot be read.
std::optional<std::uint64_t> digest_as_the_game_reads(DataFileReading& reading, DosFile& file) {
    Digest digest;
    // Digested a block at a time, as the bytes come one by one.
    std::vector<std::uint8_t> taken;
    taken.reserve(block_size);
    for (;;) {
        int byte = DosFile::end_of_data;
        // Asked before every byte, as the answer may change with each byte taken. When the mark is
        // not found, `byte` stays at end_of_data and the loop ends.
        if (const std::optional<std::uint8_t> mark = reading.reads_on_to()) {
            if (file.skip_past(*mark)) byte = *mark;
        } else {
            byte = file.get();
        }
        if (byte == DosFile::end_of_data) break;
        taken.push_back(static_cast<std::uint8_t>(byte));
        if (taken.size() == block_size) {
            digest.add(taken);
            taken.clear();
        }
        // Asked after the byte is stored, so the byte that ends the reading is part of the digest.
        if (!reading.take(static_cast<std::uint8_t>(byte))) break;
    }
    digest.add(taken);
    if (!file.failure().empty()) return std::nullopt;
    return digest.value();
}

// A name that stays inside the directory it is joined to.
bool plain_name(const std::string& name) {
    // An empty name or "." would mean the directory itself, and a zero byte would cut the name
    // short in a system call.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

std::vector<RecordedFile> read_state_files(const std::filesystem::path& directory,
                                           const std::vector<StateFileReading>& readings) {
    std::vector<RecordedFile> files;
    // Every reading gets an entry, even for an absent file, because check_state_files refuses a
    // recording that leaves a name out.
    for (const StateFileReading& reading : readings)
        files.push_back({reading.name, read_as_far_as_the_game(directory, reading)});
    return files;
}

std::vector<DataFileDigest> digest_data_files(const std::filesystem::path& current_directory,
                                              const std::filesystem::path& data_directory,
                                              const std::vector<DataFileReader>& readers) {
    std::vector<DataFileDigest> digests;
    DosFile file;
    for (const DataFileReader& reader : readers) {
        // Only what is not there at all is looked for in the data directory, as the game does.
        bool found = file.open_path_for_reading(current_directory / reader.name);
        // An empty data directory is not tried: joined to the name, it would give a path relative
        // to the process's working directory.
        if (!found && file.failure().empty() && !data_directory.empty())
            found = file.open_path_for_reading(data_directory / reader.name);
        if (!found) continue;
        const std::unique_ptr<DataFileReading> reading = reader.reading();
        if (const auto digest = digest_as_the_game_reads(*reading, file))
            digests.push_back({reader.name, *digest});
        file.close();
    }
    // Sorted by name, so the order of the readers does not show in the result.
    std::sort(digests.begin(), digests.end(),
              [](const DataFileDigest& a, const DataFileDigest& b) { return a.name < b.name; });
    return digests;
}

std::vector<std::string> differing_data_files(const std::vector<DataFileDigest>& recorded,
                                              const std::vector<DataFileDigest>& found) {
    using Digests = std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>;
    // A name in only one list leaves the other half of its pair empty, which equals no digest, not
    // even 0. With A=5, B=7 recorded and A=5, C=7 found, the result is B and C, in the map's
    // order.
    std::map<std::string, Digests> both;
    for (const DataFileDigest& file : recorded)
        both[file.name].first = file.digest;
    for (const DataFileDigest& file : found)
        both[file.name].second = file.digest;
    std::vector<std::string> names;
    for (const auto& [name, digests] : both)
        if (digests.first != digests.second) names.push_back(name);
    return names;
}

namespace {

// Passes only when `files` holds each of `names` exactly once, in whatever order, and nothing
// else.
void check_state_files(const std::vector<RecordedFile>& files,
                       const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& name : names)
        all += (all.empty() ? "" : ", ") + name;
    std::vector<std::string> seen;
    for (const RecordedFile& file : files) {
        if (std::find(names.begin(), names.end(), file.name) == names.end())
            throw RecordingError("the recording keeps a file named '" + file.name +
                                 "', which is none of the game's state files (" + all + ")");
        if (std::find(seen.begin(), seen.end(), file.name) != seen.end())
            throw RecordingError("the recording keeps " + file.name + " twice");
        seen.push_back(file.name);
    }
    for (const std::string& name : names)
        if (std::find(seen.begin(), seen.end(), name) == seen.end())
            throw RecordingError("the recording does not say whether " + name + " was there");
}

}  // namespace

ReplayDirectory::ReplayDirectory(const std::vector<RecordedFile>& files,
                                 const std::vector<std::string>& names) {
    // Checked before the directory is made, so a refused recording leaves nothing on the disk.
    check_state_files(files, names);
    std::string pattern = (std::filesystem::temp_directory_path() / "korvanex-replay-XXXXXX");
    // mkdtemp replaces the X's in place, so `pattern` then holds the real path.
    if (!::mkdtemp(pattern.data()))
        throw RecordingError("cannot make a directory for the replay in " +
                             std::filesystem::temp_directory_path().string());
    path_ = pattern;
    // The destructor does not run when a constructor throws, so a failed write has to remove the
    // directory here.
    try {
        for (const RecordedFile& file : files)
            if (file.bytes) write_into(file);
    } catch (...) {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        throw;
    }
}

// Empties the directory without removing it, so path() stays valid. A file recorded as absent is
// not written.
void ReplayDirectory::restore(const std::vector<RecordedFile>& files) const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path_, error))
        std::filesystem::remove_all(entry.path(), error);
    for (const RecordedFile& file : files)
        if (file.bytes) write_into(file);
}

void ReplayDirectory::write_into(const RecordedFile& file) const {
    // Checked before joining, because an absolute name would replace `path_` altogether; restore()
    // relies on this too, as it does not call check_state_files.
    if (!plain_name(file.name))
        throw RecordingError("the recording keeps a file named '" + file.name +
                             "', which is no plain file name");
    std::ofstream out(path_ / file.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes->data()),
              static_cast<std::streamsize>(file.bytes->size()));
    if (!out) throw RecordingError("cannot write " + (path_ / file.name).string());
}

ReplayDirectory::~ReplayDirectory() {
    std::error_code error;
    // The form with an error code is used because an exception leaving a destructor would end the
    // program.
    std::filesystem::remove_all(path_, error);
}

}  // namespace platform
