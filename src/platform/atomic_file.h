#pragma once
// Files replaced whole: the new content goes to a temporary file beside the old one, reaches
// the disk, and is renamed over it, so that a crash or a kill at any moment leaves the old file
// or the new one, never half of either.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace platform {

// Writes `bytes` as the file at `path`, keeping the old file's permissions (a new file gets
// 0666 less the umask). Whether all of it reached the disk; on failure the old file is as it
// was and no temporary is left.
bool replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The same for a file written by whoever holds `descriptor()` (another program it is handed
// to, say): the temporary is made at once, beside `path`, and becomes the file at `commit()`.
// Gone without a commit, nothing is left of it.
class FileReplacement {
  public:
    // Makes the temporary; `descriptor()` is -1 when it could not be (errno says why).
    explicit FileReplacement(std::filesystem::path path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    int descriptor() const { return descriptor_; }
    // The content written reaches the disk and the file gets its name (and the old file's
    // permissions): whether all of that was done. Once only.
    bool commit();

  private:
    std::filesystem::path path_;
    std::string temporary_;
    int descriptor_ = -1;
    bool committed_ = false;
};

// Begins a file that grows, such as a recording kept while its run goes on: writes `bytes` as
// the file at `path` as replace_file does (the old file stays whole until the new one, these
// bytes on the disk, takes its place), and gives a descriptor of the new file open for
// appending to it with append_to_file; -1 on failure, when no temporary is left.
int replace_file_to_append(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// Adds `bytes` at the end of the file open on `descriptor`; whether all of them reached the
// disk.
bool append_to_file(int descriptor, std::span<const std::uint8_t> bytes);

// Writes `bytes` as a new file in `directory`, never in the place of another: under the first of
// `name(1)`, `name(2)`, ... `name(tries)` that nothing has, whole or not at all. It is written
// as a temporary of `kept_as` (".kept_as.XXXXXX", which remove_stale_temporaries clears after a
// kill) and then given its name. The file's path; nothing on failure, with errno set (EEXIST
// when every name was taken).
std::optional<std::filesystem::path> add_file(const std::filesystem::path& directory,
                                              const std::string& kept_as,
                                              std::span<const std::uint8_t> bytes,
                                              const std::function<std::string(int)>& name,
                                              int tries);

// Removes what replacements of `directory`'s file `name` left when they were cut short:
// temporary files that no running write holds.
void remove_stale_temporaries(const std::filesystem::path& directory, const std::string& name);

}  // namespace platform
