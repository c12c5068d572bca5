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

// A descriptor of the regular file at `path`, or -1. Not blocking, so that a pipe of that
// name cannot stall the run: the game refuses it too.
int open_regular_file(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return -1;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Hands `take` the bytes of the file open on `descriptor` a block at a time until it returns
// false or the file ends, and closes it; false when it cannot be read.
bool read_in_blocks(int descriptor,
                    const std::function<bool(std::span<const std::uint8_t>)>& take) {
    if (descriptor < 0) return false;
    std::vector<std::uint8_t> block(block_size);
    bool read = true;
    for (;;) {
        const ssize_t got = ::read(descriptor, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) read = false;
        if (got <= 0 || !take({block.data(), static_cast<std::size_t>(got)})) break;
    }
    ::close(descriptor);
    return read;
}

bool read_in_blocks(const std::filesystem::path& path,
                    const std::function<bool(std::span<const std::uint8_t>)>& take) {
    return read_in_blocks(open_regular_file(path), take);
}

// The beginning of a state file that the game's reading in text mode takes, up to the byte
// that ends it (an end-of-file mark, or the reading's own mark) or the most it reads: what lies
// past it the game never sees.
std::optional<std::vector<std::uint8_t>> read_as_far_as_the_game(
    const std::filesystem::path& directory, const StateFileReading& reading) {
    std::vector<std::uint8_t> bytes;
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
                more = false;
            } else if (byte == carriage_return && !dropped_carriage_return) {
                dropped_carriage_return = true;
            } else {
                dropped_carriage_return = false;
                more = ++data < reading.most_read && byte != reading.end_mark;
            }
        }
        bytes.insert(bytes.end(), block.begin(),
                     block.begin() + static_cast<std::ptrdiff_t>(taken));
        return more;
    });
    if (!read) return std::nullopt;
    return bytes;
}

// The digest of the whole file, read a block at a time.
std::optional<std::uint64_t> digest_if_there(const std::filesystem::path& path) {
    Digest digest;
    if (!read_in_blocks(path, [&](std::span<const std::uint8_t> block) {
            digest.add(block);
            return true;
        }))
        return std::nullopt;
    return digest.value();
}

// A name that stays inside the directory it is joined to.
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

std::vector<RecordedFile> read_state_files(const std::filesystem::path& directory,
                                           const std::vector<StateFileReading>& readings) {
    std::vector<RecordedFile> files;
    for (const StateFileReading& reading : readings)
        files.push_back({reading.name, read_as_far_as_the_game(directory, reading)});
    return files;
}

std::vector<DataFileDigest> digest_data_files(const std::filesystem::path& current_directory,
                                              const std::filesystem::path& data_directory,
                                              const std::vector<std::string>& excluded) {
    std::vector<DataFileDigest> digests;
    std::error_code error;
    if (data_directory.empty()) return digests;
    for (const auto& entry : std::filesystem::directory_iterator(data_directory, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(error) ||
            std::find(excluded.begin(), excluded.end(), name) != excluded.end())
            continue;
        auto digest = digest_if_there(current_directory / name);
        if (!digest) digest = digest_if_there(entry.path());
        if (digest) digests.push_back({name, *digest});
    }
    std::sort(digests.begin(), digests.end(),
              [](const DataFileDigest& a, const DataFileDigest& b) { return a.name < b.name; });
    return digests;
}

std::vector<std::string> differing_data_files(const std::vector<DataFileDigest>& recorded,
                                              const std::vector<DataFileDigest>& found) {
    using Digests = std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>;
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

ReplayDirectory::ReplayDirectory(const std::vector<RecordedFile>& files) {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvanex-replay-XXXXXX");
    if (!::mkdtemp(pattern.data()))
        throw RecordingError("cannot make a directory for the replay in " +
                             std::filesystem::temp_directory_path().string());
    path_ = pattern;
    try {
        for (const RecordedFile& file : files)
            if (file.bytes) write_into(file);
    } catch (...) {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        throw;
    }
}

void ReplayDirectory::write_into(const RecordedFile& file) const {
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
    std::filesystem::remove_all(path_, error);
}

}  // namespace platform
