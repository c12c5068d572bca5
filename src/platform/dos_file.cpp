#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/machine.h"

namespace platform {

namespace {

constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t end_of_file_mark = 26;

bool read_whole_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;  // a directory, say
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_all(int descriptor, const std::vector<std::uint8_t>& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t got = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        written += static_cast<std::size_t>(got);
    }
    return true;
}

// Writes the file beside its final place and renames it over the old one.
bool replace_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX"));
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return false;
    ::fchmod(descriptor, 0644);
    bool ok = write_all(descriptor, bytes) && ::fsync(descriptor) == 0;
    ok = ::close(descriptor) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

}  // namespace

std::string reading_places() {
    const MachineSetup& setup = machine().setup;
    std::string places = std::filesystem::absolute(setup.current_directory).string();
    if (!setup.data_directory.empty())
        places += " and " + std::filesystem::absolute(setup.data_directory).string();
    return places;
}

bool DosFile::open_for_reading(const std::string& name) {
    close();
    const MachineSetup& setup = machine().setup;
    found_at_ = (setup.current_directory / name).string();
    bool found = read_whole_file(setup.current_directory / name, bytes_);
    if (!found && !setup.data_directory.empty()) {
        found_at_ = (setup.data_directory / name).string();
        found = read_whole_file(setup.data_directory / name, bytes_);
    }
    if (!found) {
        bytes_.clear();
        found_at_.clear();
    }
    machine().report_file_read(name, found);
    name_ = name;
    position_ = 0;
    dropped_carriage_return_ = false;
    mode_ = found ? Mode::reading : Mode::closed;
    return found;
}

bool DosFile::open_for_writing(const std::string& name) {
    close();
    name_ = name;
    bytes_.clear();
    mode_ = Mode::writing;
    return true;
}

int DosFile::get() {
    if (mode_ != Mode::reading) return end_of_data;
    while (position_ < bytes_.size()) {
        const std::uint8_t byte = bytes_[position_++];
        if (byte == end_of_file_mark) {
            position_ = bytes_.size();
            break;
        }
        if (byte == carriage_return && !dropped_carriage_return_) {
            dropped_carriage_return_ = true;
            continue;
        }
        dropped_carriage_return_ = false;
        return byte;
    }
    return end_of_data;
}

void DosFile::put(std::uint8_t byte) {
    if (mode_ != Mode::writing) return;
    if (byte == line_feed) bytes_.push_back(carriage_return);
    bytes_.push_back(byte);
}

bool DosFile::close() {
    const Mode was = mode_;
    mode_ = Mode::closed;
    if (was != Mode::writing) return true;
    Machine& m = machine();
    const bool written = replace_file(m.setup.current_directory / name_, bytes_);
    m.report_file_write(name_, bytes_);
    return written;
}

}  // namespace platform
