#include "app/player_settings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/user_folder.h"
#include "platform/atomic_file.h"

namespace {

bool parse_number(std::string_view text, int low, int high, int& value) {
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc{} || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool parse_flag(std::string_view text, bool& value) {
    if (text != "0" && text != "1") return false;
    value = text == "1";
    return true;
}

}  // namespace

bool parse_window_size(std::string_view text, int& width, int& height) {
    const std::size_t x = text.find('x');
    return x != std::string_view::npos && parse_number(text.substr(0, x), 320, 16384, width) &&
           parse_number(text.substr(x + 1), 240, 16384, height);
}

std::string settings_text(const PlayerSettings& s) {
    std::ostringstream out;
    out << "# korvanex: the last values of its options\n"
        << "fullscreen=" << s.fullscreen << "\n"
        << "window=" << s.width << "x" << s.height << "\n"
        << "integer=" << s.integer << "\n"
        << "volume=" << s.volume << "\n";
    return out.str();
}

std::optional<PlayerSettings> parse_settings(const std::string& text, std::string& reason) {
    PlayerSettings settings;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        const std::string name = line.substr(0, equals);
        const std::string_view value = equals == std::string::npos
                                           ? std::string_view{}
                                           : std::string_view(line).substr(equals + 1);
        bool ok = equals != std::string::npos;
        if (ok && name == "fullscreen")
            ok = parse_flag(value, settings.fullscreen);
        else if (ok && name == "integer")
            ok = parse_flag(value, settings.integer);
        else if (ok && name == "window")
            ok = parse_window_size(value, settings.width, settings.height);
        else if (ok && name == "volume")
            ok = parse_number(value, 0, 100, settings.volume);
        else
            ok = false;
        if (!ok) {
            reason = "line " + std::to_string(number) + " is not understood";
            return std::nullopt;
        }
    }
    return settings;
}

std::filesystem::path settings_path() {
    const std::filesystem::path base = user_folder("XDG_CONFIG_HOME", ".config");
    return base.empty() ? base : base / "korvanex" / "korvanex.conf";
}

PlayerSettings load_settings(const std::filesystem::path& path) {
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (text.size() > 65536) break;  // no settings file is this long
    }
    std::string reason = "it is too long";
    const std::optional<PlayerSettings> settings =
        text.size() > 65536 ? std::nullopt : parse_settings(text, reason);
    if (!settings) {
        std::cerr << "korvanex: ignoring " << path.string() << ": " << reason << "\n";
        return {};
    }
    return *settings;
}

bool save_settings(const std::filesystem::path& path, const PlayerSettings& settings) {
    if (path.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const std::string text = settings_text(settings);
    return platform::replace_file(
        path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}
