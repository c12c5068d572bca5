/*
 * Turns the text of a key script into keyboard bytes with times. Each line is split into words,
 * checked and made into one event, or two for a tap; the events are then sorted by time and
 * flattened into single bytes. Keys go through key_bytes, which tries a raw hex byte first, then a
 * letter or digit, then the table of names. The first bad line throws, so a caller gets the whole
 * script or nothing, and no state is kept between calls.
 */
#include "platform/virtual/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

namespace platform {

namespace {

struct NamedKey {
    std::string_view name;
    std::uint8_t make_code;
    bool grey;  // sent with the 0xE0 prefix
};

// Names stand in upper case because key_bytes raises the key's letters before it compares; an
// entry in lower case would never match. UP and KP_UP share 0x48 and differ only in the prefix.
constexpr std::array named_keys = {
    NamedKey{"ESC", 0x01, false},     NamedKey{"BACKSPACE", 0x0E, false},
    NamedKey{"TAB", 0x0F, false},     NamedKey{"ENTER", 0x1C, false},
    NamedKey{"CTRL", 0x1D, false},    NamedKey{"LSHIFT", 0x2A, false},
    NamedKey{"RSHIFT", 0x36, false},  NamedKey{"ALT", 0x38, false},
    NamedKey{"SPACE", 0x39, false},   NamedKey{"F1", 0x3B, false},
    NamedKey{"F2", 0x3C, false},      NamedKey{"F3", 0x3D, false},
    NamedKey{"F4", 0x3E, false},      NamedKey{"F5", 0x3F, false},
    NamedKey{"F6", 0x40, false},      NamedKey{"F7", 0x41, false},
    NamedKey{"F8", 0x42, false},      NamedKey{"F9", 0x43, false},
    NamedKey{"F10", 0x44, false},     NamedKey{"F11", 0x57, false},
    NamedKey{"F12", 0x58, false},     NamedKey{"KP_UP", 0x48, false},
    NamedKey{"KP_LEFT", 0x4B, false}, NamedKey{"KP_RIGHT", 0x4D, false},
    NamedKey{"KP_DOWN", 0x50, false}, NamedKey{"KP_ENTER", 0x1C, true},
    NamedKey{"RCTRL", 0x1D, true},    NamedKey{"UP", 0x48, true},
    NamedKey{"LEFT", 0x4B, true},     NamedKey{"RIGHT", 0x4D, true},
    NamedKey{"DOWN", 0x50, true},
};

// Letters and digits by their place on the keyboard.
constexpr std::string_view letter_rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// One start for each row above, in the same order. Codes run on within a row: D is at index 2 of
// the second, so 0x1E + 2 = 0x20.
constexpr std::uint8_t letter_row_starts[] = {0x10, 0x1E, 0x2C};

std::optional<std::uint8_t> letter_or_digit(std::string_view key) {
    if (key.size() != 1) return std::nullopt;
    const char c = key[0];
    if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(0x02 + (c - '1'));
    // Zero follows nine on the keyboard: '9' gives 0x0A, so '0' cannot use the sum above.
    if (c == '0') return 0x0B;
    for (int row = 0; row < 3; ++row) {
        const std::size_t at = letter_rows[row].find(c);
        if (at != std::string_view::npos)
            return static_cast<std::uint8_t>(letter_row_starts[row] + at);
    }
    return std::nullopt;
}

std::optional<std::uint8_t> raw_byte(std::string_view key) {
    if (key.size() < 3 || key[0] != '0' || (key[1] != 'x' && key[1] != 'X')) return std::nullopt;
    unsigned value = 0;
    // Parsing starts past the 0x, which from_chars does not accept itself. The whole rest must be
    // digits and fit a byte, so 0x1cz and 0x100 are both refused.
    const auto [end, error] = std::from_chars(key.data() + 2, key.data() + key.size(), value, 16);
    if (error != std::errc() || end != key.data() + key.size() || value > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::optional<std::int64_t> seconds_to_nanoseconds(std::string_view text) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars also reads "inf" and "nan", and a NaN would pass both comparisons. The upper
    // limit keeps the result at 1e18 nanoseconds, which fits 64 bits with room for a tap's length
    // on top.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds < 0 || seconds > 1e9)
        return std::nullopt;
    return static_cast<std::int64_t>(std::llround(seconds * 1e9));
}

constexpr std::int64_t tap_length = 100'000'000;  // 0.1 s

// A bad line's words, as a message quotes them: at most `longest_quote` characters, so that a
// line of any length makes a message of one line's length, and any byte that is no printable
// character as \xNN, so that none reaches the terminal.
constexpr std::size_t longest_quote = 80;

std::string quoted(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, longest_quote)) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isprint(byte)) {
            out += c;
        } else {
            static constexpr char hex[] = "0123456789abcdef";
            out.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 15]);
        }
    }
    if (text.size() > longest_quote) out += "...";
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> key_bytes(std::string_view key, bool down) {
    // A raw byte goes out without a prefix, and going up only sets its top bit: 0x1c becomes 0x9c,
    // while 0xe0 is the same both ways.
    if (auto byte = raw_byte(key)) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(down ? *byte : (*byte | 0x80))};
    }
    const std::string name = upper(key);
    std::optional<std::uint8_t> make_code = letter_or_digit(name);
    bool grey = false;
    if (!make_code) {
        const auto named = std::find_if(named_keys.begin(), named_keys.end(),
                                        [&](const NamedKey& k) { return k.name == name; });
        if (named == named_keys.end()) return std::nullopt;
        make_code = named->make_code;
        grey = named->grey;
    }
    std::vector<std::uint8_t> bytes;
    // The prefix goes before the release as well as the press: RIGHT sends E0 4D down and E0 CD
    // up.
    if (grey) bytes.push_back(0xE0);
    bytes.push_back(static_cast<std::uint8_t>(down ? *make_code : (*make_code | 0x80)));
    return bytes;
}

std::vector<ScriptedByte> parse_key_script(std::string_view script) {
    struct Event {
        std::int64_t time;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Event> events;
    std::istringstream lines{std::string(script)};
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (const std::size_t comment = line.find('#'); comment != std::string::npos)
            line.erase(comment);
        std::istringstream words(line);
        std::string time_text, action, key, extra;
        // A line left blank, or emptied of its comment, is skipped but still counted, so messages
        // give the script's own line numbers.
        if (!(words >> time_text)) continue;
        const auto fail = [&](const std::string& why) {
            throw KeyScriptError("key script line " + std::to_string(number) + ": " + why + " (\"" +
                                 quoted(line) + "\")");
        };
        // The fourth word is read only to refuse it. As fail always throws, the code below can use
        // the time and bytes without checking again.
        if (!(words >> action >> key) || (words >> extra)) fail("expected TIME ACTION KEY");
        const std::optional<std::int64_t> time = seconds_to_nanoseconds(time_text);
        if (!time) fail("bad time '" + quoted(time_text) + "'");
        if (action != "down" && action != "up" && action != "tap")
            fail("bad action '" + quoted(action) + "' (down, up or tap)");
        const auto down = key_bytes(key, true);
        if (!down) fail("unknown key '" + quoted(key) + "'");
        // Needs no check of its own: whether a key is known does not depend on its direction.
        const auto up = key_bytes(key, false);
        if (action != "up") events.push_back({*time, *down});
        if (action == "up") events.push_back({*time, *up});
        if (action == "tap") events.push_back({*time + tap_length, *up});
    }
    // A tap's release may fall after later lines' events: with a tap at 1.0 and a press at 1.05,
    // the release at 1.1 must come last. The sort is stable so that events at the same time keep
    // the script's order, and it moves whole events so that a prefix stays with its code.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    std::vector<ScriptedByte> bytes;
    for (const Event& event : events)
        for (const std::uint8_t byte : event.bytes)
            bytes.push_back({event.time, byte});
    return bytes;
}

}  // namespace platform
