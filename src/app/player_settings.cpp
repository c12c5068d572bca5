/*
 * Turns the options file into PlayerSettings and back. Parsing and writing share one table, keys,
 * which pairs an option's name with its reader and its writer. load_settings fetches the bytes and
 * parse_settings fills in the values and keeps the lines; the resulting SettingsFile has to be
 * handed back to keep_settings or save_settings, because settings_text rebuilds the text from
 * those lines. The unreadable flag travels in the same object and stops saving, so defaults never
 * replace a file that could not be read as options.
 */
#include "app/player_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>

#include "app/user_folder.h"
#include "platform/atomic_file.h"

namespace {

// No options file is this long: a longer one is something else.
constexpr std::size_t longest_file = 64 * 1024;
// A file of many lines not understood is named in this many, and a count of the rest.
constexpr std::size_t most_complaints = 8;

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    // Text of blanks alone must leave here: substr throws when its start is npos.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool parse_number(std::string_view text, int low, int high, int& value) {
    int parsed = 0;
    // from_chars accepts no leading space or plus sign and reports overflow as an error. Comparing
    // end with the end of the text also refuses leftovers, as in "80%". The caller's value changes
    // only after every test has passed.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc{} || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// Only the first argument is lowered, so the second must be lower case already: "Yes" matches
// "yes", but a capital in the word tables could never match.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

constexpr std::array<const char*, 4> yes_words = {"1", "true", "yes", "on"};
constexpr std::array<const char*, 4> no_words = {"0", "false", "no", "off"};

std::optional<std::string> read_flag(std::string_view text, bool& value) {
    for (const bool meant : {true, false}) {
        for (const char* word : meant ? yes_words : no_words) {
            if (same_letters(text, word)) {
                value = meant;
                return std::nullopt;
            }
        }
    }
    return "not 0 or 1";
}

// An option the file keeps: its name, how its value is read, and how it is written.
struct Key {
    std::string_view name;
    // Returns nothing on success and the reason on failure, in which case the settings are left
    // untouched.
    std::optional<std::string> (*read)(std::string_view value, PlayerSettings& settings);
    std::string (*write)(const PlayerSettings& settings);
};

// The order here is the order in which missing options are appended to the file. A writer must
// produce text that its own reader accepts, since parse_settings feeds a written default back
// through the reader.
const std::array<Key, 5> keys = {{
    {"fullscreen", [](std::string_view v, PlayerSettings& s) { return read_flag(v, s.fullscreen); },
     [](const PlayerSettings& s) { return std::to_string(s.fullscreen); }},
    {"window",
     [](std::string_view v, PlayerSettings& s) -> std::optional<std::string> {
         const WindowSizeFault fault = read_window_size(v, s.width, s.height);
         if (fault == WindowSizeFault::none) return std::nullopt;
         return window_size_fault_text(fault);
     },
     [](const PlayerSettings& s) {
         return std::to_string(s.width) + "x" + std::to_string(s.height);
     }},
    {"integer", [](std::string_view v, PlayerSettings& s) { return read_flag(v, s.integer); },
     [](const PlayerSettings& s) { return std::to_string(s.integer); }},
    {"volume",
     [](std::string_view v, PlayerSettings& s) -> std::optional<std::string> {
         if (parse_number(v, 0, 100, s.volume)) return std::nullopt;
         return "not 0..100";
     },
     [](const PlayerSettings& s) { return std::to_string(s.volume); }},
    {"auto-pause", [](std::string_view v, PlayerSettings& s) { return read_flag(v, s.auto_pause); },
     [](const PlayerSettings& s) { return std::to_string(s.auto_pause); }},
}};

// The key a line sets, if it sets one: "name = value", with spaces anywhere around.
struct KeyLine {
    const Key* key = nullptr;
    std::string_view name, value;
    bool has_equals = false;
};
KeyLine read_key_line(std::string_view line) {
    KeyLine read;
    const std::string_view content = trimmed(line);
    // The first equals sign divides the line, so "a=b=c" has the name "a" and the value "b=c". A
    // comment holding an equals sign is still a comment.
    const std::size_t equals = content.find('=');
    if (content.empty() || content[0] == '#' || equals == std::string_view::npos) return read;
    read.has_equals = true;
    read.name = trimmed(content.substr(0, equals));
    read.value = trimmed(content.substr(equals + 1));
    // Names must match exactly, capitals included. An unknown name leaves key null while
    // has_equals stays true, which lets parse_settings word the two faults differently.
    for (const Key& key : keys)
        if (key.name == read.name) read.key = &key;
    return read;
}

// The first byte that no text file holds (NUL and the other control characters but tab, line
// feed and carriage return), if there is one.
std::optional<std::size_t> binary_byte(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the unsigned cast, bytes from 0x80 up could be negative and fall below 0x20, and
        // UTF-8 text would be taken for binary.
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7f) return i;
    }
    return std::nullopt;
}

}  // namespace

WindowSizeFault read_window_size(std::string_view text, int& width, int& height) {
    std::size_t x = text.find('x');
    if (x == std::string_view::npos) x = text.find('X');
    // The sizes are parsed into locals so that a good width followed by a bad height changes
    // neither output. The high limit of 1 << 30 lets "20000x600" through to the range tests, where
    // it is too_large and not not_a_size.
    int w = 0, h = 0;
    if (x == std::string_view::npos || !parse_number(trimmed(text.substr(0, x)), 0, 1 << 30, w) ||
        !parse_number(trimmed(text.substr(x + 1)), 0, 1 << 30, h))
        return WindowSizeFault::not_a_size;
    // Too small is tested first, so "100x20000" is reported as too_small.
    if (w < smallest_window_width || h < smallest_window_height) return WindowSizeFault::too_small;
    if (w > largest_window_side || h > largest_window_side) return WindowSizeFault::too_large;
    width = w;
    height = h;
    return WindowSizeFault::none;
}

std::string window_size_fault_text(WindowSizeFault fault) {
    switch (fault) {
        case WindowSizeFault::none:
            return "";
        case WindowSizeFault::not_a_size:
            return "not WxH";
        case WindowSizeFault::too_small:
            return "the smallest window is " + std::to_string(smallest_window_width) + " x " +
                   std::to_string(smallest_window_height);
        case WindowSizeFault::too_large:
            return "the largest window is " + std::to_string(largest_window_side) + " x " +
                   std::to_string(largest_window_side);
    }
    return "";
}

SettingsFile parse_settings(std::string_view text, std::vector<std::string>& complaints) {
    if (const auto at = binary_byte(text)) {
        complaints.push_back("ignoring it: it is not text (byte " +
                             std::to_string(static_cast<unsigned char>(text[*at])) + " at offset " +
                             std::to_string(*at) + ")");
        // A fresh object carries the defaults and no lines, so nothing of the rejected text
        // reaches the caller.
        SettingsFile unreadable;
        unreadable.unreadable = true;
        return unreadable;
    }
    SettingsFile file;
    const PlayerSettings defaults;
    std::size_t not_named = 0;
    // The limit counts what is already in the caller's vector too. With an empty vector, 11 bad
    // lines give 8 complaints and then "and 3 more lines not understood".
    const auto complain = [&](int number, const std::string& what) {
        if (complaints.size() < most_complaints)
            complaints.push_back("line " + std::to_string(number) + ": " + what);
        else
            ++not_named;
    };
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        // find gives npos on a last line without a line feed, and min turns that into the text's
        // end. Since the loop stops at the end of the text, a final line feed adds no empty line,
        // and rewriting does not make the file grow.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // The carriage return is dropped from the kept line, so a CRLF file is written back with
        // plain line feeds.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        file.lines.emplace_back(line);
        const KeyLine read = read_key_line(line);
        const std::string_view content = trimmed(line);
        if (content.empty() || content[0] == '#') continue;
        // Built by appending: GCC 12's optimiser warns falsely of an overlap in "'" + string.
        std::string quoted = "'";
        quoted.append(content).push_back('\'');
        if (!read.has_equals) {
            complain(number, quoted + " is not NAME=VALUE; kept as it is");
        } else if (!read.key) {
            complain(number, "unknown option '" + std::string(read.name) + "'; kept as it is");
        } else if (const auto wrong = read.key->read(read.value, file.settings)) {
            // The failed read changed nothing, but an earlier line may have set the option.
            // Reading the default back undoes that: "volume=30" followed by "volume=abc" ends at
            // 100, as the complaint says.
            const std::string fallback = read.key->write(defaults);
            read.key->read(fallback, file.settings);
            complain(number,
                     quoted + ": " + *wrong + "; " + std::string(read.name) + " stays " + fallback);
        }
    }
    if (not_named > 0)
        complaints.push_back("and " + std::to_string(not_named) + " more lines not understood");
    return file;
}

std::string settings_text(const PlayerSettings& settings, const std::vector<std::string>& lines) {
    // The heading is written only when there are no old lines; on later runs it comes back as one
    // of them and is not repeated.
    std::string text = lines.empty() ? "# korvanex: the last values of its options\n" : "";
    std::bitset<keys.size()> written;
    const auto write = [&](const Key& key) {
        text += std::string(key.name) + "=" + key.write(settings) + "\n";
        // The bit's index is the key's distance from the start of the table, so write must be
        // given a reference into keys itself, never to a copy.
        written.set(static_cast<std::size_t>(&key - keys.data()));
    };
    for (const std::string& line : lines) {
        const KeyLine read = read_key_line(line);
        // Comments, blank lines and unknown options have no key and pass through unchanged. For
        // "volume=50", "# loud", "volume=70", the new volume replaces the first line, the comment
        // stays and the last line is dropped.
        if (!read.key) {
            text += line + "\n";
        } else if (!written[static_cast<std::size_t>(read.key - keys.data())]) {
            write(*read.key);
        }
    }
    for (const Key& key : keys)
        if (!written[static_cast<std::size_t>(&key - keys.data())]) write(key);
    return text;
}

std::filesystem::path settings_path() {
    const std::filesystem::path base = user_folder("XDG_CONFIG_HOME", ".config");
    return base.empty() ? base : base / "korvanex" / "korvanex.conf";
}

namespace {

// The file's text, or why it is not read (nothing said for a file that is not there).
std::optional<std::string> read_settings_file(const std::filesystem::path& path,
                                              std::string& fault) {
    // Without blocking: a FIFO in its place would wait for a writer that never comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file leaves fault empty, which is how load_settings tells a first run from a
        // file it must not replace.
        if (errno != ENOENT) fault = std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    std::string text;
    // The open descriptor is examined, not the path, so the checks hold for the very file that is
    // read below.
    if (::fstat(fd, &status) != 0) {
        fault = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        fault = "it is a directory";
    } else if (!S_ISREG(status.st_mode)) {
        fault = "it is not a regular file";
    } else {
        char chunk[4096];
        // Reading goes on until the text is over the limit, not merely at it: a file of exactly
        // 65536 bytes gets one more read, which finds the end, and is accepted. A longer one stops
        // within one chunk of the limit.
        while (text.size() <= longest_file) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) fault = std::strerror(errno);
            if (got <= 0) break;
            text.append(chunk, static_cast<std::size_t>(got));
        }
        if (fault.empty() && text.size() > longest_file)
            fault = "it is longer than " + std::to_string(longest_file / 1024) + " KiB";
    }
    ::close(fd);
    // A read error halfway also lands here, so a partial text is never returned as the whole file.
    if (!fault.empty()) return std::nullopt;
    return text;
}

}  // namespace

SettingsFile load_settings(const std::filesystem::path& path) {
    if (path.empty()) return {};
    std::string fault;
    const std::optional<std::string> text = read_settings_file(path, fault);
    std::vector<std::string> complaints;
    SettingsFile file;
    if (text) {
        file = parse_settings(*text, complaints);
    } else if (!fault.empty()) {
        complaints.push_back("ignoring it: " + fault);
        // Whatever sets this flag must also add a complaint, as parse_settings does, because the
        // code below appends to complaints.back().
        file.unreadable = true;
    }
    // Whatever the player keeps there is theirs: the defaults are played, and kept nowhere.
    if (file.unreadable)
        complaints.back() += "; it stays as it is and this run's options are not kept";
    for (const std::string& complaint : complaints)
        std::cerr << "korvanex: " << path.string() << ": " << complaint << "\n";
    return file;
}

bool save_settings(const std::filesystem::path& path, const SettingsFile& file) {
    if (path.empty() || file.unreadable) return false;
    std::error_code error;
    // An error here is not examined; the result returned is that of replace_file.
    std::filesystem::create_directories(path.parent_path(), error);
    const std::string text = settings_text(file.settings, file.lines);
    return platform::replace_file(
        path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void keep_settings(const std::filesystem::path& path, SettingsFile& file,
                   const PlayerSettings& settings, std::ostream& errors) {
    // The values are stored before any early return, so file holds the current settings even when
    // they cannot be saved.
    file.settings = settings;
    if (file.unreadable) return;
    if (path.empty())
        errors << "korvanex: the options are not kept: neither XDG_CONFIG_HOME nor HOME names a "
                  "folder\n";
    else if (!save_settings(path, file))
        errors << "korvanex: could not keep the options in " << path.string() << "\n";
}
