#include "platform/sdl/pictures_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {

namespace {

constexpr std::string_view key = "XDG_PICTURES_DIR";
// A user-dirs.dirs file is a few lines: a larger one is not read.
constexpr std::size_t longest_file = 64 * 1024;

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// One line's value as the shell reads it: its quotes and escapes taken away, "$HOME" at its
// start marked by `from_home`. Nothing when it holds what only a shell could expand.
std::optional<std::string> shell_word(std::string_view text, bool& from_home) {
    from_home = false;
    std::string word;
    bool quoted = false;
    std::size_t i = 0;
    const auto home_at = [&](std::size_t at) {
        const std::string_view rest = text.substr(at);
        return rest.starts_with("$HOME") &&
               (rest.size() == 5 || rest[5] == '/' || rest[5] == '"' || blank(rest[5]));
    };
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (!quoted && blank(c)) break;
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            // Within quotes a backslash escapes only these, and is kept before anything else.
            if (quoted && next != '$' && next != '`' && next != '"' && next != '\\') {
                word.push_back(c);
            } else {
                word.push_back(next);
                ++i;
            }
        } else if (c == '$' && word.empty() && !from_home && home_at(i)) {
            from_home = true;
            i += 4;
        } else if (c == '$' || c == '`' || c == '\\' || (!quoted && c == '~' && i == 0) ||
                   (!quoted && std::string_view("';&|<>()").find(c) != std::string_view::npos)) {
            return std::nullopt;  // another variable, a command, other quotes: not ours to run
        } else {
            word.push_back(c);
        }
    }
    if (quoted) return std::nullopt;
    for (; i < text.size() && blank(text[i]); ++i) {
    }
    if (i < text.size() && text[i] != '#') return std::nullopt;  // "a b" unquoted: a command
    return word;
}

// What a line assigns to the key, when it assigns to it.
std::optional<std::string_view> assigned(std::string_view line) {
    while (!line.empty() && blank(line.front()))
        line.remove_prefix(1);
    if (!line.starts_with(key) || line.size() == key.size() || line[key.size()] != '=')
        return std::nullopt;
    return line.substr(key.size() + 1);
}

// A folder's path without a trailing slash, for comparing.
std::filesystem::path folder_of(const std::filesystem::path& path) {
    std::filesystem::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
    return normal;
}

std::optional<std::filesystem::path> path_of(std::string_view value,
                                             const std::filesystem::path& home) {
    bool from_home = false;
    const std::optional<std::string> word = shell_word(value, from_home);
    if (!word) return std::nullopt;
    if (from_home && home.empty()) return std::nullopt;
    const std::filesystem::path path = from_home ? home.native() + *word : *word;
    if (!path.is_absolute()) return std::nullopt;
    if (!home.empty() && folder_of(path) == folder_of(home)) return std::nullopt;
    return path;
}

std::string absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value == '/' ? value : "";
}

// The text of a regular file of no great size; empty otherwise.
std::string small_file_text(const std::filesystem::path& path) {
    // Not blocking, so that a pipe of that name cannot stall the game.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return {};
    std::string text;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::size_t>(status.st_size) <= longest_file) {
        text.resize(longest_file + 1);
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(descriptor, text.data() + got, text.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got > longest_file ? 0 : got);
    }
    ::close(descriptor);
    return text;
}

bool is_a_folder(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace

std::optional<std::filesystem::path> pictures_dir_in_user_dirs(std::string_view text,
                                                               const std::filesystem::path& home) {
    std::optional<std::filesystem::path> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // As in the shell, a later line of the key wins, even one that names nothing usable.
        if (const auto value = assigned(text.substr(0, end))) found = path_of(*value, home);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return found;
}

std::optional<std::filesystem::path> pictures_folder() {
    const std::filesystem::path pictures = absolute_variable("XDG_PICTURES_DIR");
    if (is_a_folder(pictures)) return pictures;
    const std::filesystem::path home = absolute_variable("HOME");
    std::filesystem::path config = absolute_variable("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home / ".config";
    if (!config.empty()) {
        const auto listed =
            pictures_dir_in_user_dirs(small_file_text(config / "user-dirs.dirs"), home);
        if (listed && is_a_folder(*listed)) return listed;
    }
    if (!home.empty() && is_a_folder(home / "Pictures")) return home / "Pictures";
    return std::nullopt;
}

}  // namespace platform
