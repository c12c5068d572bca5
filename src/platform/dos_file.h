#pragma once
// A file stream in the DOS run-time's text mode, as the game opens every file.
//
// Reading: a byte 13 is dropped, unless it directly follows a dropped one; a byte 26 ends the
// data. A file is read a block at a time as the game asks for its bytes, so that a file of any
// size costs a block of memory and only the part the game uses. Writing: a byte 10 goes out as
// 13 10; at close the bytes go to a temporary file beside the file, which is then renamed over
// it, so that a crash or a kill at any moment leaves the old file or the new one, whole.
//
// Files are opened in the current directory. The game's read-only data files alone may come
// from the data directory instead, when the current directory has nothing of that name.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class DosFile {
  public:
    static constexpr int end_of_data = -1;

    DosFile() = default;
    DosFile(DosFile&& other) noexcept;
    DosFile& operator=(DosFile&& other) noexcept;
    ~DosFile();

    // Opens a file of the current directory (a state file: see open_state_file); false when it
    // is not there or cannot be read.
    bool open_for_reading(const std::string& name);
    // Opens one of the game's data files: from the current directory, or from the data
    // directory when the current one has nothing of that name.
    bool open_data_file(const std::string& name);
    // Opens the regular file at `path` for reading as the game reads its files, apart from any
    // machine (none is told of it): for reading a file as the game will before it runs.
    bool open_path_for_reading(const std::filesystem::path& path);
    bool open_for_writing(const std::string& name);
    bool is_open() const { return mode_ != Mode::closed; }

    // The next byte of the data, or end_of_data.
    int get() {
        if (next_ < end_ && *next_ != carriage_return && *next_ != end_of_file_mark) {
            dropped_carriage_return_ = false;
            return *next_++;
        }
        return get_slowly();
    }
    // The next byte, or end_of_data also at a byte `mark` (the game's data files end at the
    // first byte 255).
    int get_until(int mark) {
        const int byte = get();
        return byte == mark ? end_of_data : byte;
    }
    // Reads on past the next byte `mark` (not 0, 13 or 26): true when it was read, false at the
    // end of the data. The same as reading byte by byte, only quicker over a large file.
    bool skip_past(std::uint8_t mark);
    void put(std::uint8_t byte);
    // For a file opened for writing: whether all of it reached the disk.
    bool close();

    // Where the file opened for reading was found, or looked for last.
    const std::string& found_at() const { return found_at_; }
    // Why the last file could not be read, in a few words: empty when it was read to the end
    // without fault, or is simply not there.
    const std::string& failure() const { return failure_; }

  private:
    enum class Mode : std::uint8_t { closed, reading, writing };
    static constexpr std::uint8_t carriage_return = 13;
    static constexpr std::uint8_t end_of_file_mark = 26;

    bool open_in(const std::string& name, bool data_file);
    // Reads from the start of the file open on descriptor_ (if any); whether one is open.
    bool start_reading();
    int get_slowly();
    // Reads the next block; false at the end of the file or on an error. A hole of a sparse
    // file holds only zeros: it may be passed over when no zero is wanted.
    bool refill(bool skip_holes = false);
    void release();

    Mode mode_ = Mode::closed;
    std::string name_;
    std::string found_at_;
    std::string failure_;
    int descriptor_ = -1;
    std::int64_t offset_ = 0;  // of the next block in the file
    std::unique_ptr<std::uint8_t[]> block_;
    const std::uint8_t* next_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    bool dropped_carriage_return_ = false;
    std::vector<std::uint8_t> written_;
};

// Where a data file is looked for: the current directory, then the data directory.
std::string reading_places();

// Opens the regular file `name` of `folder` for reading, as the game opens its state files: a
// symbolic link is followed only to a file inside the folder, so that a link cannot hand the
// game, or a recording of its run that a player sends with a report, a file of somewhere else.
// A descriptor, or -1 with the cause in `cause` (left empty when nothing has that name).
int open_state_file(const std::filesystem::path& folder, const std::string& name,
                    std::string& cause);

// Removes what writes of the current directory's file `name` left when they were cut short:
// temporary files that no running write holds.
void remove_stale_temporaries(const std::string& name);

}  // namespace platform
