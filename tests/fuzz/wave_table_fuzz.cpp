// The wave table: a wave set up from any table, and the start-up check, which must accept every
// table whose reachable codes all have a playable entry and must refuse every table that leaves
// one of them without.
//
// Input: the wave code to set up (a byte), then waves.rkk; the other data files are the game's.

#include <algorithm>
#include <array>
#include <optional>

#include "display/frame_buffer.h"
#include "fuzz_support.h"
#include "play/wave_setup.h"
#include "shell/data_check.h"
#include "state/game_state.h"

using fuzz::Bytes;

namespace {

struct Alien {
    int column, row, direction, kind;
    bool operator==(const Alien&) const = default;
};
using Wave = std::array<Alien, 10>;

bool reachable(int code) {
    return (code >= 48 && code <= 99) || (code >= 105 && code <= 114);
}

// The entry of a code: the 40 bytes after the first '!' that is followed by it, where a '!' and
// the code after it are a pair (that code is never itself a '!' that opens an entry). The search
// starts as if it had just read the code 150, whose entry is therefore the table's start. The
// kinds are held to 2..7.
std::optional<Wave> model_entry(const Bytes& table, int code) {
    std::size_t start = 0;
    if (code != 150) {
        std::size_t i = 0;
        while (i + 1 < table.size() && !(table[i] == '!' && table[i + 1] == code))
            i += table[i] == '!' ? 2 : 1;
        if (i + 1 >= table.size()) return std::nullopt;
        start = i + 2;
    }
    if (table.size() - start < 40) return std::nullopt;
    Wave wave;
    for (std::size_t a = 0; a < 10; ++a) {
        const std::uint8_t* at = &table[start + 4 * a];
        wave[a] = {at[0], at[1], at[2], std::clamp(at[3] - '0', 2, 7)};
    }
    return wave;
}

// What the start-up check asks of an entry (the kinds before they are held to 2..7).
bool playable(const Bytes& table, int code) {
    const std::optional<Wave> wave = model_entry(table, code);
    if (!wave) return false;
    std::size_t i = 0;
    while (!(table[i] == '!' && table[i + 1] == code))
        i += table[i] == '!' ? 2 : 1;
    for (std::size_t a = 0; a < 10; ++a) {
        const Alien& alien = (*wave)[a];
        const int kind = table[i + 2 + 4 * a + 3] - '0';
        if (kind < 2 || kind > 7 || alien.column < 10 || alien.column > 290 || alien.row < 10 ||
            alien.row > 171 || (alien.direction != '<' && alien.direction != '>'))
            return false;
    }
    return true;
}

// Sets up a wave on a fresh game: the aliens, or nothing when the set-up refused.
std::optional<Wave> set_up(int code) {
    std::optional<Wave> wave;
    fuzz::run_program([&] {
        game.buf = platform::allocate_conventional(frame_buffer_size);
        game.alienwave = code;
        const fuzz::QuietErrors quiet;
        if (!wave_setup()) return;
        wave.emplace();
        for (std::size_t a = 0; a < 10; ++a)
            (*wave)[a] = {game.alienx[a], game.alieny[a], game.aliensuunta[a], game.alientype[a]};
    });
    return wave;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const int code = input.take<std::uint8_t>();
    fuzz::write_file("waves.rkk", input.rest());
    const Bytes table = fuzz::text_mode_read(input.rest());

    // Any code, any table: the entry as the table holds it.
    FUZZ_CHECK(set_up(code) == model_entry(table, code));

    bool accepted = false;
    fuzz::run_program([&] {
        const fuzz::QuietErrors quiet;
        accepted = data_files_complete();
    });
    bool all_playable = true;
    for (int c = 0; c < 256; ++c) {
        if (!reachable(c)) continue;
        if (!model_entry(table, c)) FUZZ_CHECK(!accepted);
        all_playable = all_playable && playable(table, c);
    }
    if (all_playable) FUZZ_CHECK(accepted);
    if (accepted)
        for (int c = 0; c < 256; ++c) {
            if (!reachable(c)) continue;
            const std::optional<Wave> wave = set_up(c);
            FUZZ_CHECK(wave.has_value());
            FUZZ_CHECK(wave == model_entry(table, c));
        }
    return 0;
}
