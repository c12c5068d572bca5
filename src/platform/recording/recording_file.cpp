#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "platform/recording/recording.h"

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
    if (!std::filesystem::is_regular_file(path, error))
        throw RecordingError(name + ": no such recording");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw RecordingError(name + ": cannot be read");
    if (size > largest_recording) throw RecordingError(name + ": not a KORVANEX recording");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    if (!in && !in.eof()) throw RecordingError(name + ": cannot be read");
    try {
        return decode_recording(bytes);
    } catch (const RecordingError& problem) {
        throw RecordingError(name + ": " + problem.what());
    }
}

}  // namespace platform
