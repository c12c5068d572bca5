// The key-script parser. Any text either parses, into bytes in the order of their times, or is
// refused with a KeyScriptError. And the same input read as events (time, action, key) and
// written out as a script parses into the bytes a PC keyboard sends for them.

#include <algorithm>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "platform/virtual/key_script.h"

namespace {

struct Key {
    const char* name;
    bool grey;  // sent after the prefix 0xE0
    std::uint8_t make_code;
};

// The keyboard's make codes; a key going up sends its make code plus 0x80.
constexpr Key keys[] = {
    {"ESC", false, 0x01},     {"enter", false, 0x1C},   {"SPACE", false, 0x39},
    {"Ctrl", false, 0x1D},    {"RCTRL", true, 0x1D},    {"LEFT", true, 0x4B},
    {"right", true, 0x4D},    {"UP", true, 0x48},       {"DOWN", true, 0x50},
    {"KP_ENTER", true, 0x1C}, {"KP_LEFT", false, 0x4B}, {"F1", false, 0x3B},
    {"F10", false, 0x44},     {"F12", false, 0x58},     {"Z", false, 0x2C},
    {"y", false, 0x15},       {"N", false, 0x31},       {"A", false, 0x1E},
    {"q", false, 0x10},       {"M", false, 0x32},       {"1", false, 0x02},
    {"0", false, 0x0B},       {"0x7f", false, 0x7F},    {"0XE0", false, 0xE0},
};

struct Event {
    std::int64_t time;
    std::vector<std::uint8_t> bytes;
};

void check_text(std::string_view text) {
    try {
        const std::vector<platform::ScriptedByte> bytes = platform::parse_key_script(text);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            FUZZ_CHECK(bytes[i].time >= 0);
            FUZZ_CHECK(i == 0 || bytes[i - 1].time <= bytes[i].time);
        }
    } catch (const platform::KeyScriptError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_text({reinterpret_cast<const char*>(data), size});

    // Four bytes an event: milliseconds (16 bits), the action, the key.
    fuzz::Input input(data, size);
    std::string script;
    std::vector<Event> events;
    for (std::size_t n = 0; n < size / 4; ++n) {
        const auto ms = input.take<std::uint16_t>();
        const auto action = input.take<std::uint8_t>() % 3;
        const Key& key = keys[input.take<std::uint8_t>() % std::size(keys)];
        const char* names[] = {"down", "up", "tap"};
        char line[64];
        std::snprintf(line, sizeof line, "%s%u.%03u %s\t%s%s\n", n % 2 ? "  " : "", ms / 1000u,
                      ms % 1000u, names[action], key.name, n % 3 ? "" : " # a comment");
        script += line;
        if (n % 5 == 0) script += "\n# a line of its own\n";
        const std::int64_t time = std::int64_t{ms} * 1'000'000;
        std::vector<std::uint8_t> down, up;
        for (std::vector<std::uint8_t>* bytes : {&down, &up})
            if (key.grey) bytes->push_back(0xE0);
        down.push_back(key.make_code);
        up.push_back(static_cast<std::uint8_t>(key.make_code | 0x80));
        if (action == 0) events.push_back({time, down});
        if (action == 1) events.push_back({time, up});
        if (action == 2) {
            events.push_back({time, down});
            events.push_back({time + 100'000'000, up});
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    std::vector<platform::ScriptedByte> expected;
    for (const Event& event : events)
        for (const std::uint8_t byte : event.bytes)
            expected.push_back({event.time, byte});

    const std::vector<platform::ScriptedByte> parsed = platform::parse_key_script(script);
    FUZZ_CHECK(parsed.size() == expected.size());
    for (std::size_t i = 0; i < parsed.size(); ++i)
        FUZZ_CHECK(parsed[i].time == expected[i].time && parsed[i].byte == expected[i].byte);
    return 0;
}
