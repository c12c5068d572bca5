// The player's settings file (the window and the volume). Any text gives settings within their
// ranges that read back the same from the text written for them, or is refused naming a line
// it has; and settings made from the input read back as written, while a line of rubbish put
// among them is, if refused, refused by its number.

#include <algorithm>
#include <string>

#include "app/player_settings.h"
#include "fuzz_support.h"

namespace {

bool within_ranges(const PlayerSettings& s) {
    return s.width >= 320 && s.width <= 16384 && s.height >= 240 && s.height <= 16384 &&
           s.volume >= 0 && s.volume <= 100;
}

// The line a reason names, or 0.
std::size_t line_named(const std::string& reason) {
    const std::size_t at = reason.find("line ");
    if (at == std::string::npos) return 0;
    std::size_t number = 0;
    for (std::size_t i = at + 5; i < reason.size() && reason[i] >= '0' && reason[i] <= '9'; ++i)
        number = number * 10 + static_cast<std::size_t>(reason[i] - '0');
    return number;
}

std::size_t lines_in(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

void check_any_text(const std::string& text) {
    std::string reason;
    const std::optional<PlayerSettings> settings = parse_settings(text, reason);
    if (!settings || !reason.empty()) {
        const std::size_t line = line_named(reason);
        FUZZ_CHECK(line >= 1 && line <= lines_in(text));
    }
    if (!settings) return;
    FUZZ_CHECK(within_ranges(*settings));
    std::string again_reason;
    const std::optional<PlayerSettings> again =
        parse_settings(settings_text(*settings), again_reason);
    FUZZ_CHECK(again && *again == *settings && again_reason.empty());
}

void check_made_settings(fuzz::Input input) {
    PlayerSettings s;
    s.width = 320 + input.take<std::uint16_t>() % (16384 - 320 + 1);
    s.height = 240 + input.take<std::uint16_t>() % (16384 - 240 + 1);
    s.volume = input.take<std::uint8_t>() % 101;
    const auto flags = input.take<std::uint8_t>();
    s.fullscreen = flags & 1;
    s.integer = flags & 2;
    const std::string text = settings_text(s);
    std::string reason;
    const std::optional<PlayerSettings> read = parse_settings(text, reason);
    FUZZ_CHECK(read && *read == s && reason.empty());

    // Rubbish put in as line `at`, before a line of the text or at its end.
    const std::span<const std::uint8_t> rest = input.rest();
    std::string rubbish(rest.begin(), rest.end());
    rubbish = rubbish.substr(0, rubbish.find('\n'));
    if (rubbish.empty() || rubbish[0] == '#' || rubbish.find('=') != std::string::npos) return;
    const std::size_t at = 1 + flags % lines_in(text);
    std::size_t begin = 0;
    for (std::size_t line = 1; line < at; ++line)
        begin = text.find('\n', begin) + 1;
    const std::string damaged = text.substr(0, begin) + rubbish + "\n" + text.substr(begin);
    reason.clear();
    if (!parse_settings(damaged, reason)) FUZZ_CHECK(line_named(reason) == at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_any_text(std::string(data, data + size));
    check_made_settings(fuzz::Input(data, size));
    return 0;
}
