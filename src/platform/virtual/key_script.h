#pragma once
// Key scripts: what a player types, as bytes from the keyboard at virtual times.
//
// One event a line: TIME ACTION KEY. TIME in seconds from the start; ACTION down, up or tap
// (down, then up 0.1 s later); KEY a name (ESC ENTER SPACE LEFT RIGHT UP DOWN CTRL RCTRL Z Y
// N F1..F12, the letters and digits, KP_ENTER, ...) or a raw byte such as 0x1c. Names send the
// bytes a real keyboard sends, with the prefix 0xE0 for the grey keys. Blank lines and
// comments from '#' are allowed.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ScriptedByte {
    std::int64_t time;  // nanoseconds from the start
    std::uint8_t byte;
};

class KeyScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The bytes of a script in the order they reach the keyboard controller.
std::vector<ScriptedByte> parse_key_script(std::string_view script);

// The bytes a key sends going down or up; nothing for an unknown name.
std::optional<std::vector<std::uint8_t>> key_bytes(std::string_view key, bool down);

}  // namespace platform
