/*
 * Turns the clip's command-line arguments into fields of a VideoClipOptions, one option a call.
 * read_video_clip_option picks the reader for the option's name, and each reader checks its whole
 * value before it writes to the options, so a refused value throws and leaves them as they were. A
 * repeated option overwrites what the earlier one set. Rules between options are not checked here.
 */
#include "app/video_clip_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "app/simulator.h"

namespace {

constexpr int smallest_width = 160, smallest_height = 100;
constexpr int largest_width = 7680, largest_height = 4320;

// Digits only: from_chars alone would take a leading minus. A number too large for int, such as
// 99999999999, passes the digit test but comes back from from_chars as an error, so it too gives
// nullopt.
std::optional<int> whole_number(std::string_view digits) {
    int value = 0;
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// WIDTHxHEIGHT, both even (as the encoders' colour planes of half size need them).
void read_size(const std::string& text, VideoClipOptions& clip) {
    // Splits at the first x: 960x720 gives 960 and 720, while 960x720x2 leaves 720x2 as the
    // height, which whole_number refuses.
    const std::size_t x = text.find('x');
    const std::optional<int> width =
        x == std::string::npos ? std::nullopt : whole_number(std::string_view(text).substr(0, x));
    const std::optional<int> height =
        x == std::string::npos ? std::nullopt : whole_number(std::string_view(text).substr(x + 1));
    if (!width || !height || *width % 2 || *height % 2 || *width < smallest_width ||
        *height < smallest_height || *width > largest_width || *height > largest_height)
        throw UsageError("--video-size takes WIDTHxHEIGHT, both even, from " +
                         std::to_string(smallest_width) + "x" + std::to_string(smallest_height) +
                         " to " + std::to_string(largest_width) + "x" +
                         std::to_string(largest_height) + ", not '" + text + "'");
    clip.width = *width;
    clip.height = *height;
    clip.size_given = true;
}

// The extension is compared in lower case, so CLIP.MP4 sets mp4, but the path is kept as typed. A
// name that is only .webm has no extension to std::filesystem and is refused.
void read_file(const std::string& text, VideoClipOptions& clip) {
    std::string extension = std::filesystem::path(text).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".webm" && extension != ".mp4")
        throw UsageError(
            "--video takes a file named .webm (VP9 and Opus) or .mp4 (H.264 and AAC), not '" +
            text + "'");
    clip.file = text;
    clip.mp4 = extension == ".mp4";
}

platform::ReplayPosition read_position(const std::string& option, const std::string& text) {
    std::string error;
    const std::optional<platform::ReplayPosition> position =
        platform::parse_replay_position(text, error);
    if (!position) throw UsageError(option + " " + error);
    return *position;
}

}  // namespace

bool read_video_clip_option(const std::vector<std::string>& arguments, std::size_t& i,
                            VideoClipOptions& clip) {
    const std::string& name = arguments[i];
    if (name == "--video-lossless") {
        clip.lossless = true;
        return true;
    }
    if (name != "--video" && name != "--from" && name != "--to" && name != "--video-size")
        return false;
    if (i + 1 >= arguments.size()) throw UsageError(name + " needs a value");
    // i is left on the value, not past it: --from at index 3 returns with i at 4. Whatever stands
    // there is taken as the value, even another option's name.
    const std::string& value = arguments[++i];
    if (name == "--video") {
        read_file(value, clip);
    } else if (name == "--video-size") {
        read_size(value, clip);
    } else if (name == "--from") {
        clip.from = read_position(name, value);
        clip.from_text = value;
    } else {
        clip.to = read_position(name, value);
        clip.to_text = value;
    }
    return true;
}
