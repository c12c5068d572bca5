/*
 * Gathers the files a recorded run depends on and lays them out again for a replay. State files
 * are kept whole, with their absence noted, while data files are kept only as digests, which two
 * sorted lists can be compared by. A replay's directory is made and filled in the constructor and
 * removed in the destructor.
 */
#include "platform/recording/recorded_files.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/recording/digest.h"

namespace platform {

namespace {

// Nothing for a missing file, a directory or a file that will not open; an empty file gives an
// empty vector, so the two cases stay apart.
std::optional<std::vector<std::uint8_t>> read_if_there(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A name that stays inside the directory it is joined to.
bool plain_name(const std::string& name) {
    // A slash or ".." could lead out of the directory, and a zero byte would end the path early
    // when it reaches the system.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

std::vector<RecordedFile> read_state_files(const std::filesystem::path& directory,
                                           const std::vector<std::string>& names) {
    std::vector<RecordedFile> files;
    // One entry for each name, in the order given; an absent file keeps its entry, without bytes.
    for (const std::string& name : names)
        files.push_back({name, read_if_there(directory / name)});
    return files;
}

std::vector<DataFileDigest> digest_data_files(const std::filesystem::path& current_directory,
                                              const std::filesystem::path& data_directory,
                                              const std::vector<std::string>& excluded) {
    std::vector<DataFileDigest> digests;
    std::error_code error;
    if (data_directory.empty()) return digests;
    // With the error code given, a directory that cannot be opened yields no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(data_directory, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(error) ||
            std::find(excluded.begin(), excluded.end(), name) != excluded.end())
            continue;
        // The current directory's copy wins over the data directory's, but only names present in
        // the data directory are looked at.
        auto bytes = read_if_there(current_directory / name);
        if (!bytes) bytes = read_if_there(entry.path());
        if (bytes) digests.push_back({name, digest_of(*bytes)});
    }
    // Directories are listed in no fixed order; sorting by name makes the list the same each time.
    std::sort(digests.begin(), digests.end(),
              [](const DataFileDigest& a, const DataFileDigest& b) { return a.name < b.name; });
    return digests;
}

std::vector<std::string> differing_data_files(const std::vector<DataFileDigest>& recorded,
                                              const std::vector<DataFileDigest>& found) {
    using Digests = std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>;
    // Each name is paired with its digest on either side. A file in one list only leaves the other
    // side empty, which is unequal to any digest, so it is reported too. The map gives the names
    // in sorted order.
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
    // `mkdtemp` replaces the six X's in place and creates the directory, so `pattern` holds the
    // real path only after this call.
    if (!::mkdtemp(pattern.data()))
        throw RecordingError("cannot make a directory for the replay in " +
                             std::filesystem::temp_directory_path().string());
    path_ = pattern;
    try {
        // A file recorded as absent is not created, so the replay finds it missing as the run did.
        for (const RecordedFile& file : files)
            if (file.bytes) write_into(file);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the half-filled directory is
        // removed here. The error code keeps a failed removal from replacing the first exception.
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        throw;
    }
}

// The caller must have checked that `file.bytes` is present.
void ReplayDirectory::write_into(const RecordedFile& file) const {
    if (!plain_name(file.name))
        throw RecordingError("the recording keeps a file named '" + file.name +
                             "', which is no plain file name");
    std::ofstream out(path_ / file.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes->data()),
              static_cast<std::streamsize>(file.bytes->size()));
    // A file that could not be opened is caught here too, as writing to a failed stream does
    // nothing and leaves it failed.
    if (!out) throw RecordingError("cannot write " + (path_ / file.name).string());
}

ReplayDirectory::~ReplayDirectory() {
    // A destructor must not throw, so a failed removal is ignored.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

}  // namespace platform
