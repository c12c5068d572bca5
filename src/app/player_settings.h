#pragma once
// The player's settings of the window and the sound (not the game's own settings, which stay in
// its files): how they are given on the command line, and the file that keeps their last
// values, $XDG_CONFIG_HOME/korvanex/korvanex.conf.
//
// Players edit that file by hand, so it is read leniently: blank lines, `#` comments, spaces
// around `=` and CRLF line ends are all fine. A line that is not understood is named on
// standard error and kept, as it stands, when the file is written again; a value that cannot
// be read leaves its option at the default and the rest of the file stands.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct PlayerSettings {
    int width = 960;
    int height = 720;
    bool fullscreen = false;
    bool integer = false;
    int volume = 100;  // per cent
    // Minimising the window or leaving it during play presses ESC, the game's own pause.
    bool auto_pause = true;
    bool operator==(const PlayerSettings&) const = default;
};

inline constexpr int smallest_window_width = 320;
inline constexpr int smallest_window_height = 240;

inline constexpr int largest_window_side = 16384;

// "WIDTHxHEIGHT" (spaces around the x allowed), from 320 x 240 to 16384 x 16384; the sizes are
// set only when it is read.
enum class WindowSizeFault { none, not_a_size, too_small, too_large };
WindowSizeFault read_window_size(std::string_view text, int& width, int& height);
// What is wrong, said to the player: "the smallest window is 320 x 240", say.
std::string window_size_fault_text(WindowSizeFault fault);

// The options file: the values it gives, and its lines as the player left them, which are
// written again with the new values in place of the old.
struct SettingsFile {
    PlayerSettings settings;
    std::vector<std::string> lines;
    // Something the game cannot read as options stands in the file's place (it is not text,
    // or too long, or not a regular file, or not readable): it is never written over, and the
    // run keeps nothing.
    bool unreadable = false;
};

// Reads the file's text; each line that is not understood adds a complaint ("line 3: ...").
SettingsFile parse_settings(std::string_view text, std::vector<std::string>& complaints);
// The file's text with these values: the old lines with each known option's value replaced
// (the first line of each; repeats are dropped), then the options they lacked.
std::string settings_text(const PlayerSettings& settings, const std::vector<std::string>& lines);

// $XDG_CONFIG_HOME/korvanex/korvanex.conf (~/.config when that is not set); empty when neither
// is known.
std::filesystem::path settings_path();
// The kept settings, or the defaults. Only a regular file is read (never a FIFO or a device,
// which could block or never end); what is wrong with it is said on standard error, a line
// for each fault, and a file that cannot be read as options at all is said to be left as it
// is.
SettingsFile load_settings(const std::filesystem::path& path);
// Replaces the file in one step: a crash leaves the old file or the new one, never a mix.
// False, writing nothing, for a file that was unreadable.
bool save_settings(const std::filesystem::path& path, const SettingsFile& file);
// Keeps these settings for the next run, with the file's other lines; one line on `errors`
// when they cannot be kept (nothing more for an unreadable file, said when it was read).
void keep_settings(const std::filesystem::path& path, SettingsFile& file,
                   const PlayerSettings& settings, std::ostream& errors);
