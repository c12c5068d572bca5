/*
 * Saves a recording so that its path holds either the old file or the complete new one, and loads
 * one back with each failure it detects reported under the file's name. Saving encodes to memory,
 * writes a temporary file beside the target and renames it into place; loading checks kind and
 * size before it reads and decodes. Saving reports failure by returning false, loading by throwing
 * RecordingError.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/recording/recording.h"

namespace platform {

namespace {

// Larger than any game a player could sit through: a bigger file is not one of ours.
constexpr std::uintmax_t largest_recording = 256u << 20;

// A write may take fewer bytes than asked, so the loop carries on from `written`; a signal before
// any byte went out just repeats the call. Empty input succeeds without a write.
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

}  // namespace

bool save_recording(const std::filesystem::path& path, const Recording& recording) {
    const std::vector<std::uint8_t> bytes = encode_recording(recording);
    // The temporary file shares the target's folder because a rename cannot cross file systems. A
    // bare name such as "run.rec" has no parent path, hence ".".
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // ".NAME.XXXXXX", appended piece by piece: GCC 12 at -O3 takes "." + name for an
    // overlapping copy and warns.
    std::string file_name = ".";
    file_name += path.filename().string();
    file_name += ".XXXXXX";
    std::string temporary = folder / file_name;
    // mkstemp replaces the X's inside the string itself, so `temporary` names the real file from
    // here on. It creates the file readable by its owner alone, which the fchmod then widens.
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return false;
    ::fchmod(descriptor, 0644);
    bool ok = write_all(descriptor, bytes);
    // The close comes first in the expression so that the descriptor is released even after a
    // failed write; a failing close also counts as a failed save.
    ok = ::close(descriptor) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

Recording load_recording(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw RecordingError(name + ": no such recording");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw RecordingError(name + ": cannot be read");
    // Checked before the read, so an oversized file is never pulled into memory. Exactly 268435456
    // bytes still passes.
    if (size > largest_recording) throw RecordingError(name + ": not a KORVANEX recording");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    // A failed open leaves the stream failed but not at its end, with `bytes` empty; this keeps
    // that apart from an empty file, which goes on to the decoder.
    if (!in && !in.eof()) throw RecordingError(name + ": cannot be read");
    try {
        return decode_recording(bytes);
    } catch (const RecordingError& problem) {
        throw RecordingError(name + ": " + problem.what());
    }
}

}  // namespace platform
