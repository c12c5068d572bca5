#pragma once
// The player's options file as the harnesses see it, whichever way its reader reports: the
// settings a text gives (none when it is refused), and what was said about it. The one place
// that knows the reader's own functions: a reader that keeps the lines it does not know and
// reports each (parse_settings(text, complaints) giving a SettingsFile) needs only these two
// functions changed.

#include <optional>
#include <string>
#include <vector>

#include "app/player_settings.h"

namespace fuzz {

struct OptionsRead {
    std::optional<PlayerSettings> settings;
    std::vector<std::string> complaints;  // each naming its line: "line 3 ..."
};

inline OptionsRead read_options(const std::string& text) {
    std::string reason;
    OptionsRead read{parse_settings(text, reason), {}};
    if (!reason.empty()) read.complaints.push_back(reason);
    return read;
}

// The file written for these settings alone.
inline std::string options_text(const PlayerSettings& settings) {
    return settings_text(settings);
}

inline bool within_ranges(const PlayerSettings& s) {
    return s.width >= 320 && s.width <= 16384 && s.height >= 240 && s.height <= 16384 &&
           s.volume >= 0 && s.volume <= 100;
}

}  // namespace fuzz
