#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace platform {

namespace {

constexpr std::size_t temporary_suffix_length = 6;

bool write_all(int descriptor, std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t got = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        written += static_cast<std::size_t>(got);
    }
    return true;
}

bool is_temporary_of(const std::string& candidate, const std::string& name) {
    // ".NAME.XXXXXX", the X letters and digits
    if (candidate.size() != name.size() + 2 + temporary_suffix_length || candidate[0] != '.' ||
        candidate.compare(1, name.size(), name) != 0 || candidate[name.size() + 1] != '.')
        return false;
    for (std::size_t i = name.size() + 2; i < candidate.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(candidate[i]))) return false;
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the file open on `descriptor`.
bool still_named(int descriptor, const std::string& path) {
    struct stat open_file {};
    struct stat named {};
    return ::fstat(descriptor, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           same_file(open_file, named);
}

// A new temporary file beside `path`, locked for as long as it is written and until it has its
// final name: an unlocked temporary is one whose writer died. The lock comes a moment after the
// file, so another copy's clean-up can take the file in between: the file is made again then.
// Created as any new file is, with 0666 less the umask.
int create_temporary(const std::filesystem::path& path, std::string& temporary) {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[temporary_suffix_length] = {};
        if (::getentropy(random, sizeof random) != 0) return -1;
        std::string file_name;
        file_name.reserve(path.filename().native().size() + 2 + temporary_suffix_length);
        file_name.push_back('.');
        file_name.append(path.filename().native());
        file_name.push_back('.');
        for (const unsigned char r : random)
            file_name.push_back(letters[r % (sizeof letters - 1)]);
        temporary = (path.parent_path() / file_name).native();
        const int descriptor =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno != EEXIST) return -1;
            continue;
        }
        int locked = 0;
        do
            locked = ::flock(descriptor, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked == 0 && still_named(descriptor, temporary)) return descriptor;
        ::close(descriptor);
        if (locked != 0) {
            ::unlink(temporary.c_str());
            return -1;
        }
    }
    return -1;
}

// The mode the new file takes from the old one: only a regular file's that lets its owner read
// and write it. A saved game made unreadable by mistake, or a device linked in its place, would
// otherwise hand on a mode that keeps the game from reading its own file, or opens it to all.
std::optional<mode_t> mode_to_keep(const std::filesystem::path& path) {
    struct stat old {};
    if (::stat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return std::nullopt;
    if ((old.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR)) return std::nullopt;
    return old.st_mode & 0777;
}

// The directory's own record of the rename, on the disk.
bool sync_directory(const std::filesystem::path& directory) {
    const int descriptor =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    // A file system that cannot sync a directory at all gives EINVAL: nothing more can be done.
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
    ::close(descriptor);
    return synced;
}

}  // namespace

FileReplacement::FileReplacement(std::filesystem::path path) : path_(std::move(path)) {
    descriptor_ = create_temporary(path_, temporary_);
}

FileReplacement::~FileReplacement() {
    if (descriptor_ < 0) return;
    if (!committed_) ::unlink(temporary_.c_str());
    ::close(descriptor_);
}

// Renames the temporary over the old file while it still holds the temporary's lock.
bool FileReplacement::commit() {
    if (descriptor_ < 0 || committed_) return false;
    const std::optional<mode_t> mode = mode_to_keep(path_);
    committed_ = (!mode || ::fchmod(descriptor_, *mode) == 0) && ::fsync(descriptor_) == 0 &&
                 std::rename(temporary_.c_str(), path_.c_str()) == 0;
    return committed_ && sync_directory(path_.parent_path());
}

// Every byte reaches the disk by the commit's fsync: closing can tell nothing more.
bool replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    FileReplacement replacement(path);
    return replacement.descriptor() >= 0 && write_all(replacement.descriptor(), bytes) &&
           replacement.commit();
}

int replace_file_to_append(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    FileReplacement replacement(path);
    if (replacement.descriptor() < 0 || !write_all(replacement.descriptor(), bytes) ||
        !replacement.commit())
        return -1;
    // The replacement closes its own descriptor; the file stays open, for appending, on this one.
    return ::fcntl(replacement.descriptor(), F_DUPFD_CLOEXEC, 0);
}

bool append_to_file(int descriptor, std::span<const std::uint8_t> bytes) {
    return write_all(descriptor, bytes) && ::fdatasync(descriptor) == 0;
}

namespace {

// Gives the temporary `name` unless something has it: in one step where the file system can,
// else as a second link, which fails just the same, and then without the first.
bool move_without_replacing(const std::string& temporary, const std::filesystem::path& name) {
#ifdef RENAME_NOREPLACE  // not in every C library (the page's has none)
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    if (::link(temporary.c_str(), name.c_str()) != 0) return false;
    ::unlink(temporary.c_str());
    return true;
}

}  // namespace

std::optional<std::filesystem::path> add_file(const std::filesystem::path& directory,
                                              const std::string& kept_as,
                                              std::span<const std::uint8_t> bytes,
                                              const std::function<std::string(int)>& name,
                                              int tries) {
    std::string temporary;
    const int descriptor = create_temporary(directory / kept_as, temporary);
    if (descriptor < 0) return std::nullopt;
    std::optional<std::filesystem::path> added;
    if (write_all(descriptor, bytes) && ::fsync(descriptor) == 0) {
        for (int n = 1; n <= tries && !added; ++n) {
            const std::filesystem::path path = directory / name(n);
            if (move_without_replacing(temporary, path))
                added = path;
            else if (errno != EEXIST)
                break;
        }
    }
    const int error = errno;
    if (!added) ::unlink(temporary.c_str());
    ::close(descriptor);
    if (added) sync_directory(directory);
    errno = error;
    return added;
}

void remove_stale_temporaries(const std::filesystem::path& directory, const std::string& name) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (!is_temporary_of(entry.path().filename().string(), name)) continue;
        const int descriptor =
            ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) continue;
        // A write that is still going on holds its lock; one cut short holds none. Removed
        // while locked and only while the name is still this file's, so that a temporary
        // made under the same name since is never taken.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
            still_named(descriptor, entry.path().native()))
            ::unlink(entry.path().c_str());
        ::close(descriptor);
    }
}

}  // namespace platform
