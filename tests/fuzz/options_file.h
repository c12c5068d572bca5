#pragma once
// The player's options file as the harnesses see it: the settings a text gives (none when it
// is refused), and what was said about it. The one place that knows the reader's own
// functions.

#include <optional>
#include <string>
#include <vector>

#include "app/player_settings.h"

namespace fuzz {

struct OptionsRead {
    std::optional<PlayerSettings> settings;
    std::vector<std::string> complaints;  // each naming its line: "line 3 ..."
};

// The reader is lenient: it refuses no text, only the lines it cannot take.
inline OptionsRead read_options(const std::string& text) {
    OptionsRead read;
    read.settings = parse_settings(text, read.complaints).settings;
    return read;
}

// The file written for these settings alone.
inline std::string options_text(const PlayerSettings& settings) {
    return settings_text(settings, {});
}

inline bool within_ranges(const PlayerSettings& s) {
    return s.width >= 320 && s.width <= 16384 && s.height >= 240 && s.height <= 16384 &&
           s.volume >= 0 && s.volume <= 100;
}

}  // namespace fuzz
