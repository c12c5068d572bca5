/*
 * Collects what one pass over a replay reports and answers questions about any time in it. The
 * pass appends waves and key changes as they come, and `finish` closes it by setting the length.
 * The queries binary-search those lists by time, so the calls have to come in time order; the
 * queries themselves change nothing. The free functions turn wave codes and make codes into what a
 * player reads and need no index.
 */
#include "recording/replay_index.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace platform {

namespace {

constexpr std::int32_t first_game_wave = 48, last_game_wave = 99;
constexpr std::int32_t first_practice_wave = 105, last_practice_wave = 114;
// A wave played for longer than this is gone back to by "last wave"; before, the one before it.
constexpr std::int64_t back_to_its_start = 2'000'000'000;

// The prefixes of the keys the older keyboards lacked: not keys of their own.
constexpr std::uint8_t grey_prefix = 0xE0, pause_prefix = 0xE1;

struct NamedKey {
    std::uint8_t make_code;
    std::string_view name;
};

constexpr std::array named_keys = {
    NamedKey{0x01, "ESC"},   NamedKey{0x1C, "ENTER"}, NamedKey{0x1D, "CTRL"},
    NamedKey{0x2A, "SHIFT"}, NamedKey{0x36, "SHIFT"}, NamedKey{0x38, "ALT"},
    NamedKey{0x39, "SPACE"}, NamedKey{0x48, "UP"},    NamedKey{0x4B, "LEFT"},
    NamedKey{0x4D, "RIGHT"}, NamedKey{0x50, "DOWN"},  NamedKey{0x0E, "BACKSPACE"},
    NamedKey{0x0F, "TAB"},   NamedKey{0x57, "F11"},   NamedKey{0x58, "F12"},
};

// The letters and digits by their place on the keyboard.
constexpr std::string_view key_rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// The make code of each row's first key; the others follow one by one, so these must stay in step
// with `key_rows`.
constexpr int key_row_starts[] = {0x02, 0x10, 0x1E, 0x2C};

}  // namespace

int game_wave_number(std::int32_t code) {
    return code >= first_game_wave && code <= last_game_wave ? code - first_game_wave + 1 : 0;
}

int practice_wave_number(std::int32_t code) {
    return code >= first_practice_wave && code <= last_practice_wave
               ? code - first_practice_wave + 1
               : 0;
}

// Tries the named keys, then F1 to F10, then the rows, and falls back on the code in hex, so a
// code without a name still gets a text.
std::string key_name(int make_code) {
    for (const NamedKey& key : named_keys)
        if (key.make_code == make_code) return std::string(key.name);
    // Built by appending: GCC 12's optimiser warns falsely of an overlap in "F" + string.
    if (make_code >= 0x3B && make_code <= 0x44)
        return std::string("F").append(std::to_string(make_code - 0x3B + 1));
    // 0x13 is 17 places into the digits' row, which has ten, then 3 into the next row: "R".
    for (std::size_t row = 0; row < std::size(key_rows); ++row) {
        const int at = make_code - key_row_starts[row];
        if (at >= 0 && at < static_cast<int>(key_rows[row].size()))
            return std::string(1, key_rows[row][static_cast<std::size_t>(at)]);
    }
    char raw[8];
    std::snprintf(raw, sizeof raw, "0x%02X", make_code);
    return raw;
}

void ReplayIndex::wave_began(std::int32_t code, std::int64_t time) {
    // An end equal to the start marks the wave as still open, which `finish` looks for.
    waves.push_back({code, time, time, false});
}

// Closes the wave begun last; an end that comes before any wave is dropped.
void ReplayIndex::wave_ended(bool lost, std::int64_t time) {
    if (waves.empty()) return;
    waves.back().ended = time;
    waves.back().lost = lost;
}

void ReplayIndex::key_byte(std::uint8_t byte, std::int64_t time) {
    // Taken as keys, these would read as releases of codes 0x60 and 0x61.
    if (byte == grey_prefix || byte == pause_prefix) return;
    // The top bit tells a release from a press: 0x4B is LEFT going down, 0xCB the same key coming
    // up.
    const bool down = byte < 0x80;
    // A held key repeats its press; only a real change gets an entry.
    if (held_[byte & 0x7F] == down) return;
    held_[byte & 0x7F] = down;
    // Changes at the same time share one entry, which keeps the last state reached at that time.
    if (!keys.empty() && keys.back().time == time)
        keys.back().held = held_;
    else
        keys.push_back({time, held_});
}

void ReplayIndex::finish(std::int64_t time) {
    length = time;
    // A wave still played at the end lasts to it.
    if (!waves.empty() && waves.back().ended == waves.back().began && !waves.back().lost)
        waves.back().ended = time;
}

const ReplayIndex::Wave* ReplayIndex::wave_at(std::int64_t time) const {
    // Finds the first wave that began after `time` and steps back one, so a wave beginning exactly
    // then counts as played. The pointer leads into `waves` and holds only while that list is
    // unchanged.
    const auto after = std::upper_bound(waves.begin(), waves.end(), time,
                                        [](std::int64_t t, const Wave& w) { return t < w.began; });
    return after == waves.begin() ? nullptr : &*std::prev(after);
}

std::optional<std::int64_t> ReplayIndex::next_wave(std::int64_t time) const {
    const auto after = std::upper_bound(waves.begin(), waves.end(), time,
                                        [](std::int64_t t, const Wave& w) { return t < w.began; });
    if (after == waves.end()) return std::nullopt;
    return after->began;
}

// With waves begun at 10 s and 60 s: from 65 s it goes to 60 s, from 61 s to 10 s, and from 11 s
// to 0.
std::int64_t ReplayIndex::last_wave(std::int64_t time) const {
    auto after = std::upper_bound(waves.begin(), waves.end(), time,
                                  [](std::int64_t t, const Wave& w) { return t < w.began; });
    if (after == waves.begin()) return 0;
    const Wave& current = *std::prev(after);
    if (time - current.began > back_to_its_start) return current.began;
    // Now at the current wave, so the one before `after` is the wave before it.
    --after;
    return after == waves.begin() ? 0 : std::prev(after)->began;
}

std::optional<std::int64_t> ReplayIndex::wave_start(int number) const {
    for (const Wave& wave : waves)
        if (game_wave_number(wave.code) == number) return wave.began;
    // Practice waves answer only when no game wave was played, so that a number the game never
    // reached isn't found in the practice course.
    const bool practice_alone = std::all_of(waves.begin(), waves.end(), [](const Wave& wave) {
        return game_wave_number(wave.code) == 0;
    });
    if (practice_alone)
        for (const Wave& wave : waves)
            if (practice_wave_number(wave.code) == number) return wave.began;
    return std::nullopt;
}

std::vector<std::int64_t> ReplayIndex::game_overs() const {
    std::vector<std::int64_t> times;
    for (const Wave& wave : waves)
        if (wave.lost) times.push_back(wave.ended);
    return times;
}

HeldKeys ReplayIndex::held_at(std::int64_t time) const {
    // Each entry holds the whole set of keys, so the last one at or before `time` is the full
    // answer; before the first, nothing is held.
    const auto after =
        std::upper_bound(keys.begin(), keys.end(), time,
                         [](std::int64_t t, const KeysChange& change) { return t < change.time; });
    return after == keys.begin() ? HeldKeys{} : std::prev(after)->held;
}

}  // namespace platform
