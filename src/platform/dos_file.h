#pragma once
// A file stream in the DOS run-time's text mode, as the game opens every file.
//
// Reading: a byte 13 is dropped, unless it directly follows a dropped one; a byte 26 ends the
// data. Writing: a byte 10 goes out as 13 10. Files are read from the current directory, or
// from the data directory when the current one lacks them; they are written to the current
// directory through a temporary file renamed over the old one at close, so that a crash never
// leaves half a file.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class DosFile {
  public:
    static constexpr int end_of_data = -1;

    bool open_for_reading(const std::string& name);
    bool open_for_writing(const std::string& name);
    bool is_open() const { return mode_ != Mode::closed; }

    // The next byte of the data, or end_of_data.
    int get();
    // The next byte, or end_of_data also at a byte `mark` (the game's data files end at the
    // first byte 255).
    int get_until(int mark) {
        const int byte = get();
        return byte == mark ? end_of_data : byte;
    }
    void put(std::uint8_t byte);
    // For a file opened for writing: whether all of it reached the disk.
    bool close();
    // Where the file opened for reading was found.
    const std::string& found_at() const { return found_at_; }

  private:
    enum class Mode : std::uint8_t { closed, reading, writing };

    Mode mode_ = Mode::closed;
    std::string name_;
    std::string found_at_;
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool dropped_carriage_return_ = false;
};

// Where files are looked for when read: the current directory, then the data directory.
std::string reading_places();

}  // namespace platform
