/*
 * Reads files a block at a time through a descriptor, and collects written bytes in memory until
 * close. The methods that open for reading first close whatever was open, obtain a descriptor for
 * a regular file and let start_reading reset the reading state. Reads then consume the bytes
 * between next_ and end_, and refill brings the next block when the two meet. Releasing drops
 * unwritten bytes, so output reaches the disk only through close, which the opening methods also
 * call.
 */
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/machine.h"

namespace platform {

namespace {

constexpr std::uint8_t line_feed = 10;
constexpr std::size_t block_size = 64 * 1024;

std::string cause_of(int error) {
    switch (error) {
        case EACCES:
            return "no permission to read it";
        case ELOOP:
            return "a loop of symbolic links";
        case EISDIR:
            return "it is a directory";
        default:
            return std::strerror(error);
    }
}

// A descriptor of the regular file at `path`, or -1 with the cause of the failure in `cause`
// (left empty when there is nothing of that name).
int open_regular_file(const std::filesystem::path& path, std::string& cause) {
    // Not blocking, so that a pipe of that name cannot stall the game before it is refused.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // Kept because lstat may overwrite errno. Opening a link whose target is missing also
        // gives ENOENT, but lstat looks at the link itself: only when that fails too is there
        // nothing of the name, and `cause` stays as the caller passed it.
        const int error = errno;
        struct stat link {};
        if (error == ENOENT && ::lstat(path.c_str(), &link) != 0) return -1;
        cause = error == ENOENT ? "a symbolic link to nothing" : cause_of(error);
        return -1;
    }
    struct stat status {};
    // Asks about the descriptor, not the path, so that the file examined is the one that will be
    // read. A directory opens for reading without an error and is refused here.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        cause = S_ISDIR(status.st_mode) ? "it is a directory" : "it is not a regular file";
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Whether `file` lies inside `folder` (both canonical): in it, or in a folder below it.
bool inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    auto part = file.begin();
    for (const auto& folder_part : folder) {
        // Compares whole path parts, not characters: /game2/x is outside /game because "game2"
        // differs from "game", though the text begins alike. For /game/saves/x the loop ends with
        // `part` at "saves", so the result is true; the folder itself leaves nothing over and
        // gives false.
        if (part == file.end() || *part != folder_part) return false;
        ++part;
    }
    return part != file.end();
}

}  // namespace

int open_state_file(const std::filesystem::path& folder, const std::string& name,
                    std::string& cause) {
    const std::filesystem::path path = folder / name;
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return open_regular_file(path, cause);
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error) {
        cause = error.value() == ENOENT  ? "a symbolic link to nothing"
                : error.value() == ELOOP ? "a loop of symbolic links"
                                         : cause_of(error.value());
        return -1;
    }
    // The folder is resolved as well, since a link in its own path would otherwise make its parts
    // differ from those of the resolved target.
    const std::filesystem::path home = std::filesystem::canonical(folder, error);
    if (error || !inside(target, home)) {
        cause = "a symbolic link to a file outside the game's folder";
        return -1;
    }
    return open_regular_file(target, cause);
}

std::string reading_places() {
    const MachineSetup& setup = machine().setup;
    std::string places = std::filesystem::absolute(setup.current_directory).string();
    if (!setup.data_directory.empty())
        places += " and " + std::filesystem::absolute(setup.data_directory).string();
    return places;
}

void remove_stale_temporaries(const std::string& name) {
    remove_stale_temporaries(machine().setup.current_directory, name);
}

// Relies on the default member values: the assignment releases this object first, which needs
// descriptor_ to be -1 already.
DosFile::DosFile(DosFile&& other) noexcept {
    *this = std::move(other);
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
    if (this == &other) return *this;
    release();
    mode_ = other.mode_;
    name_ = std::move(other.name_);
    found_at_ = std::move(other.found_at_);
    failure_ = std::move(other.failure_);
    descriptor_ = other.descriptor_;
    offset_ = other.offset_;
    // Moving the pointer leaves the block at its address, so next_ and end_ can be copied as they
    // are.
    block_ = std::move(other.block_);
    next_ = other.next_;
    end_ = other.end_;
    dropped_carriage_return_ = other.dropped_carriage_return_;
    written_ = std::move(other.written_);
    // The source must give up the descriptor, or its destructor would close the one now owned
    // here.
    other.mode_ = Mode::closed;
    other.descriptor_ = -1;
    other.next_ = other.end_ = nullptr;
    return *this;
}

DosFile::~DosFile() {
    release();
}

// Closes without writing anything.
void DosFile::release() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    mode_ = Mode::closed;
    next_ = end_ = nullptr;
    written_.clear();
}

bool DosFile::open_for_reading(const std::string& name) {
    return open_in(name, false);
}

bool DosFile::open_data_file(const std::string& name) {
    return open_in(name, true);
}

bool DosFile::open_in(const std::string& name, bool data_file) {
    // Finishes a pending write before any file is looked for, so reading back a file just written
    // finds the new bytes if the write succeeded.
    close();
    const MachineSetup& setup = machine().setup;
    failure_.clear();
    found_at_ = (setup.current_directory / name).string();
    // A data file may be a link to anywhere, as an installed game's files may be.
    descriptor_ = data_file ? open_regular_file(found_at_, failure_)
                            : open_state_file(setup.current_directory, name, failure_);
    // Only what is not there at all is looked for elsewhere: a copy that cannot be read is a
    // fault to report, not a reason to play with another one.
    if (descriptor_ < 0 && failure_.empty() && data_file && !setup.data_directory.empty()) {
        found_at_ = (setup.data_directory / name).string();
        descriptor_ = open_regular_file(found_at_, failure_);
    }
    const bool found = start_reading();
    machine().report_file_read(name, found, failure_);
    name_ = name;
    return found;
}

bool DosFile::open_path_for_reading(const std::filesystem::path& path) {
    close();
    failure_.clear();
    found_at_ = path.string();
    descriptor_ = open_regular_file(path, failure_);
    name_ = path.filename().string();
    return start_reading();
}

// Also runs after a failed opening, to leave the stream closed with no stale bytes. The block is
// kept from one file to the next.
bool DosFile::start_reading() {
    const bool found = descriptor_ >= 0;
    // Left unfilled: a read fills it. (Written out, as not every library has the shorthand.)
    if (found && !block_) block_.reset(new std::uint8_t[block_size]);
    offset_ = 0;
    next_ = end_ = nullptr;
    dropped_carriage_return_ = false;
    mode_ = found ? Mode::reading : Mode::closed;
    return found;
}

// Touches nothing on disk, hence the constant true: a failure to write shows only in the result of
// close.
bool DosFile::open_for_writing(const std::string& name) {
    close();
    name_ = name;
    written_.clear();
    mode_ = Mode::writing;
    return true;
}

bool DosFile::refill(bool skip_holes) {
    next_ = end_ = nullptr;
    if (descriptor_ < 0) return false;
#ifdef SEEK_DATA  // not every system finds holes (the browser's files have none)
    if (skip_holes) {
        const off_t data = ::lseek(descriptor_, offset_, SEEK_DATA);
        if (data >= 0) {
            offset_ = data;
        } else if (errno == ENXIO) {
            // The descriptor stays open here; a further refill reads nothing at this offset and
            // closes it.
            offset_ = ::lseek(descriptor_, 0, SEEK_END);  // nothing but a hole up to the end
            return false;
        }
    }
#else
    (void)skip_holes;
#endif
    for (;;) {
        const ssize_t got = ::pread(descriptor_, block_.get(), block_size, offset_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure_ = cause_of(errno);
        // Both the end and an error close the descriptor, so later calls return false at once;
        // only an error sets failure_.
        if (got <= 0) {
            ::close(descriptor_);
            descriptor_ = -1;
            return false;
        }
        offset_ += got;
        next_ = block_.get();
        end_ = next_ + got;
        return true;
    }
}

int DosFile::get_slowly() {
    if (mode_ != Mode::reading) return end_of_data;
    for (;;) {
        if (next_ == end_ && !refill()) return end_of_data;
        const std::uint8_t byte = *next_++;
        if (byte == end_of_file_mark) {
            // Drops the rest of the file but stays in reading mode, so is_open remains true and
            // every further get returns end_of_data.
            release();
            mode_ = Mode::reading;
            return end_of_data;
        }
        // For 13 13 10 the first 13 is dropped and sets the flag, the second is returned and
        // clears it, then 10 is returned. The flag is a member because the pair may straddle two
        // blocks or two calls.
        if (byte == carriage_return && !dropped_carriage_return_) {
            dropped_carriage_return_ = true;
            continue;
        }
        dropped_carriage_return_ = false;
        return byte;
    }
}

bool DosFile::skip_past(std::uint8_t mark) {
    if (mode_ != Mode::reading) return false;
    for (;;) {
        // Holes may be skipped because neither the mark nor 26 is zero.
        if (next_ == end_ && !refill(true)) return false;
        const auto length = static_cast<std::size_t>(end_ - next_);
        const auto* found = static_cast<const std::uint8_t*>(std::memchr(next_, mark, length));
        // Limits the search for 26 to the bytes before the mark. With mark 255, the bytes 65 26
        // 255 end the data, while 65 255 26 succeed and leave the 26 for the next read.
        const std::uint8_t* searched = found ? found : end_;
        // Carriage returns decide only which of them are read; a 26 before the mark ends it all.
        if (std::memchr(next_, end_of_file_mark, static_cast<std::size_t>(searched - next_))) {
            release();
            mode_ = Mode::reading;
            return false;
        }
        next_ = searched;
        if (found) {
            ++next_;
            dropped_carriage_return_ = false;
            return true;
        }
    }
}

void DosFile::put(std::uint8_t byte) {
    if (mode_ != Mode::writing) return;
    // So 65 10 is stored as 65 13 10. A 13 passed in is stored unchanged.
    if (byte == line_feed) written_.push_back(carriage_return);
    written_.push_back(byte);
}

bool DosFile::close() {
    const Mode was = mode_;
    if (was != Mode::writing) {
        release();
        return true;
    }
    mode_ = Mode::closed;
    Machine& m = machine();
    const bool written = replace_file(m.setup.current_directory / name_, written_);
    // Reported whether or not the write succeeded, and before the bytes are cleared.
    m.report_file_write(name_, written_, written);
    written_.clear();
    return written;
}

}  // namespace platform
