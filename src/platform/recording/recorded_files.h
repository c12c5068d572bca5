#pragma once
// The files a recording keeps: the state files as the run found them, and digests of the
// read-only data files; and the scratch directory a replay runs in.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/recording/recording.h"

namespace platform {

// The named files of a directory as they are now (an absent file recorded as absent).
std::vector<RecordedFile> read_state_files(const std::filesystem::path& directory,
                                           const std::vector<std::string>& names);

// Every regular file of the data directory but the named ones, each digested as the program
// would find it: in the current directory first.
std::vector<DataFileDigest> digest_data_files(const std::filesystem::path& current_directory,
                                              const std::filesystem::path& data_directory,
                                              const std::vector<std::string>& excluded);

// The names of the data files whose digests differ between two lists (or are in only one).
std::vector<std::string> differing_data_files(const std::vector<DataFileDigest>& recorded,
                                              const std::vector<DataFileDigest>& found);

// A fresh directory holding the recorded state files, removed with this object: a replay
// works in it and leaves the player's own files alone.
class ReplayDirectory {
  public:
    explicit ReplayDirectory(const std::vector<RecordedFile>& files);
    ~ReplayDirectory();
    ReplayDirectory(const ReplayDirectory&) = delete;
    ReplayDirectory& operator=(const ReplayDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    void write_into(const RecordedFile& file) const;

    std::filesystem::path path_;
};

}  // namespace platform
