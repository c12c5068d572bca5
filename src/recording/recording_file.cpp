/*
 * Puts a recording's bytes on disk and takes them back. Saving hands the encoded bytes to the
 * atomic replacement. Loading looks at the path's kind and size before it reads the contents, then
 * decodes them and checks that a run could have made them; each failure found on the way leaves as
 * a RecordingError that starts with the path.
 */
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "recording/recording.h"
#include "recording/recording_limits.h"

namespace platform {

namespace {

// Larger than any game a player could sit through: a bigger file is not one of ours.
constexpr std::uintmax_t largest_recording = 256u << 20;

}  // namespace

bool save_recording(const std::filesystem::path& path, const Recording& recording) {
    return replace_file(path, encode_recording(recording));
}

Recording load_recording(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) throw RecordingError(name + ": no such recording");
    if (std::filesystem::is_directory(status))
        throw RecordingError(name + ": a directory, not a recording");
    // The status follows symbolic links, so a link to a file passes. A pipe or device, whose
    // reading might block or not end, is refused before it is opened.
    if (!std::filesystem::is_regular_file(status))
        throw RecordingError(name + ": not a regular file, so not a recording");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw RecordingError(name + ": cannot be read (" + error.message() + ")");
    // Cleared so that an older failure's number is not given as the reason; if opening sets none,
    // the message goes without one.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw RecordingError(name + ": cannot be read" +
                             (errno ? " (" + std::string(std::strerror(errno)) + ")" : ""));
    if (size > largest_recording) {
        // Said to be too big only when it begins as a recording does.
        std::vector<std::uint8_t> beginning(16);
        in.read(reinterpret_cast<char*>(beginning.data()),
                static_cast<std::streamsize>(beginning.size()));
        beginning.resize(static_cast<std::size_t>(in.gcount()));
        if (looks_like_a_recording(beginning))
            throw RecordingError(name + ": too big to replay (" + std::to_string(size) +
                                 " bytes; a recording holds at most " +
                                 std::to_string(largest_recording) + ")");
        throw RecordingError(name + ": not a KORVANEX recording");
    }
    std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    if (!in && !in.eof()) throw RecordingError(name + ": cannot be read");
    // Decoding sees only bytes, so its messages lack the file's name; it is put in front here.
    try {
        Recording recording = decode_recording(bytes);
        check_reachable(recording);
        return recording;
    } catch (const RecordingError& problem) {
        throw RecordingError(name + ": " + problem.what());
    }
}

}  // namespace platform
