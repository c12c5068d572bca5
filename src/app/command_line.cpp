/*
 * Reads korvanex's command line by looking each argument up in one table, whose rows hold an
 * option's name, the form of its argument, its help text and the function that applies it.
 * parse_command_line walks the arguments in order, lets the matching row write into the player's
 * settings or into the result, and stops at the first mistake with a message in the result.
 * usage_text prints the same rows, so the parser and the help cannot drift apart. Where two
 * options set the same field, the later one wins.
 */
#include "app/command_line.h"

#include <charconv>
#include <functional>
#include <string_view>

namespace {

// A non-empty argument does two jobs: it makes a value compulsory, and it is the text shown in the
// help and in the "needs" and "wants" messages.
struct Option {
    std::string_view name;
    std::string_view argument;  // empty when it takes none
    std::string_view help;
    bool kept;  // its value is kept for the next run
    // Applies the option; false when its argument is not right.
    std::function<bool(std::string_view, PlayerSettings&, CommandLine&)> apply;
};

// Built on the first call and then shared. parse_command_line holds a pointer to a row, which
// stays good because the table is static and const.
const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {"--help", "", "show this help and exit", false,
         [](std::string_view, PlayerSettings&, CommandLine& c) { return c.help = true; }},
        {"--version", "", "show the version and exit", false,
         [](std::string_view, PlayerSettings&, CommandLine& c) { return c.version = true; }},
        {"--fullscreen", "", "fill the screen (Alt+Enter or F11 switches)", true,
         [](std::string_view, PlayerSettings& s, CommandLine&) { return s.fullscreen = true; }},
        {"--window", "WxH", "a window of W x H pixels (default 960x720)", true,
         [](std::string_view value, PlayerSettings& s, CommandLine& c) {
             // Asking for a window size also leaves fullscreen, which may have been kept from an
             // earlier run; a --fullscreen further along turns it on again.
             s.fullscreen = false;
             const WindowSizeFault fault = read_window_size(value, s.width, s.height);
             // A size that breaks a limit gets its own message here. For not_a_size the error
             // stays empty, and parse_command_line then says "--window wants WxH, not ...".
             if (fault != WindowSizeFault::none && fault != WindowSizeFault::not_a_size)
                 c.error = "--window " + std::string(value) + ": " + window_size_fault_text(fault);
             return fault == WindowSizeFault::none;
         }},
        {"--integer", "", "whole multiples of the picture's pixels only, with black bars", true,
         [](std::string_view, PlayerSettings& s, CommandLine&) { return s.integer = true; }},
        {"--no-integer", "", "the smooth crisp scaling that fills the window at 4:3", true,
         [](std::string_view, PlayerSettings& s, CommandLine&) {
             // The result must be returned apart: returning the assignment, as the rows that set
             // true do, would give false and count as a bad value.
             s.integer = false;
             return true;
         }},
        {"--dir", "DIR", "keep the game's files in DIR, not in ~/.local/share/korvanex", false,
         [](std::string_view value, PlayerSettings&, CommandLine& c) {
             c.folder = std::filesystem::path(value);
             // This refuses the empty value of "--dir="; whether the folder exists is tested
             // later, by open_game_folder.
             return !value.empty();
         }},
        {"--volume", "0..100", "the speaker's volume in per cent (default 100)", true,
         [](std::string_view value, PlayerSettings& s, CommandLine&) {
             int volume = 0;
             const auto [end, error] =
                 std::from_chars(value.data(), value.data() + value.size(), volume);
             // from_chars stops at the first character it cannot use, so the end must be checked
             // too: "80%" reads as 80 but stops before the percent sign and is refused.
             if (error != std::errc{} || end != value.data() + value.size() || volume < 0 ||
                 volume > 100)
                 return false;
             s.volume = volume;
             return true;
         }},
        {"--no-auto-pause", "", "no ESC for the player when the window is left during play", true,
         [](std::string_view, PlayerSettings& s, CommandLine&) {
             s.auto_pause = false;
             return true;
         }},
        {"--auto-pause", "", "press ESC (the pause) when the window is left during play", true,
         [](std::string_view, PlayerSettings& s, CommandLine&) { return s.auto_pause = true; }},
    };
    return table;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments,
                               PlayerSettings& settings) {
    CommandLine result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view word = arguments[i];
        std::string_view value;
        bool inline_value = false;
        // Only the first '=' splits the argument, so "--dir=a=b" gives the value "a=b".
        if (const std::size_t equals = word.find('='); equals != std::string_view::npos) {
            value = word.substr(equals + 1);
            word = word.substr(0, equals);
            // Noted apart from the value, which may be empty: "--volume=" must fail as an empty
            // value and not take the next argument.
            inline_value = true;
        }
        const Option* option = nullptr;
        for (const Option& candidate : options())
            if (candidate.name == word) option = &candidate;
        if (!option) {
            result.error = "unknown option '" + arguments[i] + "'";
            return result;
        }
        if (!option->argument.empty() && !inline_value) {
            if (i + 1 >= arguments.size()) {
                result.error = std::string(word) + " needs " + std::string(option->argument);
                return result;
            }
            // Stepping i here keeps the loop from reading the value as an option. The value is
            // taken whatever it looks like, even with leading dashes.
            value = arguments[++i];
        } else if (option->argument.empty() && inline_value) {
            result.error = std::string(word) + " takes no value";
            return result;
        }
        // Settings may be partly changed when this fails, so a caller must look at the error
        // before it uses or keeps them.
        if (!option->apply(value, settings, result)) {
            if (result.error.empty())
                result.error = std::string(word) + " wants " + std::string(option->argument) +
                               ", not '" + std::string(value) + "'";
            return result;
        }
        result.settings_changed = result.settings_changed || option->kept;
    }
    return result;
}

std::string usage_text() {
    std::string text =
        "Usage: korvanex [OPTION]...\n"
        "The arcade space shooter in a window, with the PC speaker's sound.\n\n";
    for (const Option& option : options()) {
        std::string left = "  ";
        left += option.name;
        if (!option.argument.empty()) {
            left += ' ';
            left += option.argument;
        }
        // The help texts start in column 22, with at least two spaces before them: "  --window
        // WxH" has 14 characters and gets 8 more.
        left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
        text += left + std::string(option.help) + "\n";
    }
    text +=
        "\nThe last values of these options, and the window's size and fullscreen state when\n"
        "the game ends, are kept in $XDG_CONFIG_HOME/korvanex/korvanex.conf (~/.config/...).\n"
        "Files: speed.spa, korvanex.snd and korvanex.sav, and any data file put there to be\n"
        "read before the game's own, are in $XDG_DATA_HOME/korvanex (~/.local/share/korvanex)\n"
        "or in the folder --dir names (--dir . is the current directory); the last run is\n"
        "kept in $XDG_STATE_HOME/korvanex/last.kxr (~/.local/state/...). F12 saves a screenshot\n"
        "into the desktop's pictures folder ($XDG_PICTURES_DIR, else ~/Pictures), or else the\n"
        "game's folder.\n";
    return text;
}
