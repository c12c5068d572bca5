#pragma once
// The player's settings of the window and the sound (not the game's own settings, which stay in
// its files): how they are given on the command line, and the file that keeps their last
// values, $XDG_CONFIG_HOME/korvanex/korvanex.conf.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PlayerSettings {
    int width = 960;
    int height = 720;
    bool fullscreen = false;
    bool integer = false;
    int volume = 100;  // per cent
    bool operator==(const PlayerSettings&) const = default;
};

// "WIDTHxHEIGHT", at least 320 x 240.
bool parse_window_size(std::string_view text, int& width, int& height);

// The settings file's text, and back. Reading gives nothing, with the reason, for a file that
// is damaged in any way: one that is not understood is not half believed.
std::string settings_text(const PlayerSettings& settings);
std::optional<PlayerSettings> parse_settings(const std::string& text, std::string& reason);

// $XDG_CONFIG_HOME/korvanex/korvanex.conf (~/.config when that is not set); empty when neither
// is known.
std::filesystem::path settings_path();
// The kept settings, or the defaults (a damaged file is reported on standard error in one line).
PlayerSettings load_settings(const std::filesystem::path& path);
// Replaces the file in one step: a crash leaves the old file or the new one, never a mix.
bool save_settings(const std::filesystem::path& path, const PlayerSettings& settings);
