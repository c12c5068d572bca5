// The player's options file (the window and the volume). Any text gives settings within their
// ranges that read back the same from the file written for them, or is refused; whatever is
// said about a line names one it has. Settings made from the input read back as written, and a
// line of rubbish put among them is named by its number and changes none of them.

#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "options_file.h"

namespace {

// The line a complaint names, or 0 when it names none.
std::size_t line_named(const std::string& complaint) {
    const std::size_t at = complaint.find("line ");
    if (at == std::string::npos) return 0;
    std::size_t number = 0;
    for (std::size_t i = at + 5;
         i < complaint.size() && complaint[i] >= '0' && complaint[i] <= '9' && number < 1'000'000;
         ++i)
        number = number * 10 + static_cast<std::size_t>(complaint[i] - '0');
    return number;
}

std::size_t lines_in(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

void check_any_text(const std::string& text) {
    const fuzz::OptionsRead read = fuzz::read_options(text);
    // A line a complaint names is one of the text's (others speak of the whole file).
    for (const std::string& complaint : read.complaints)
        FUZZ_CHECK(line_named(complaint) <= lines_in(text));
    if (!read.settings) {
        FUZZ_CHECK(!read.complaints.empty());
        return;
    }
    FUZZ_CHECK(fuzz::within_ranges(*read.settings));
    const fuzz::OptionsRead again = fuzz::read_options(fuzz::options_text(*read.settings));
    FUZZ_CHECK(again.settings && *again.settings == *read.settings && again.complaints.empty());
}

// A line of text that no reader could take for an option, a comment or a blank line.
bool rubbish(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] != '#' &&
           line.find('=') == std::string::npos && std::all_of(line.begin(), line.end(), [](char c) {
               return c == '\t' || (c >= ' ' && c <= '~');
           });
}

void check_made_settings(fuzz::Input input) {
    PlayerSettings s;
    s.width = 320 + input.take<std::uint16_t>() % (16384 - 320 + 1);
    s.height = 240 + input.take<std::uint16_t>() % (16384 - 240 + 1);
    s.volume = input.take<std::uint8_t>() % 101;
    const auto flags = input.take<std::uint8_t>();
    s.fullscreen = flags & 1;
    s.integer = flags & 2;
    const std::string text = fuzz::options_text(s);
    const fuzz::OptionsRead read = fuzz::read_options(text);
    FUZZ_CHECK(read.settings && *read.settings == s && read.complaints.empty());

    // The rubbish as line `at`, before a line of the text or after its last.
    const std::span<const std::uint8_t> rest = input.rest();
    const std::string line(rest.begin(), std::find(rest.begin(), rest.end(), '\n'));
    if (!rubbish(line)) return;
    const std::size_t at = 1 + flags % lines_in(text);
    std::size_t begin = 0;
    for (std::size_t n = 1; n < at; ++n)
        begin = text.find('\n', begin) + 1;
    const std::string damaged = text.substr(0, begin) + line + "\n" + text.substr(begin);
    const fuzz::OptionsRead with_rubbish = fuzz::read_options(damaged);
    FUZZ_CHECK(std::any_of(with_rubbish.complaints.begin(), with_rubbish.complaints.end(),
                           [&](const std::string& c) { return line_named(c) == at; }));
    if (with_rubbish.settings) FUZZ_CHECK(*with_rubbish.settings == s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_any_text(std::string(data, data + size));
    check_made_settings(fuzz::Input(data, size));
    return 0;
}
