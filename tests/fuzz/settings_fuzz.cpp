// The settings file: what any file sets, what is written back, and that it reads back the same.

#include <algorithm>

#include "fuzz_support.h"
#include "state/game_state.h"
#include "state/settings_files.h"

using fuzz::Bytes;

namespace {

struct Settings {
    std::int32_t aani;
    std::int8_t hardnes, mika_musa, pelilapaisty;
    bool operator==(const Settings&) const = default;
};

Settings read_from(std::span<const std::uint8_t> file) {
    fuzz::write_file("korvanex.snd", file);
    Settings settings{};
    fuzz::run_program([&] {
        read_settings();
        settings = {game.aani, game.hardnes, game.mika_musa, game.pelilapaisty};
    });
    return settings;
}

// Four bytes, each the setting plus an offset; a file short of a byte gives its default.
Settings model(std::span<const std::uint8_t> file) {
    const Bytes data = fuzz::text_mode_read(file);
    const auto byte = [&](std::size_t i, int fallback) {
        return i < data.size() ? int{data[i]} : fallback;
    };
    return {byte(0, 6) - 5, static_cast<std::int8_t>(byte(1, 4) - 1),
            static_cast<std::int8_t>(byte(2, 2)), static_cast<std::int8_t>(byte(3, 1) - 1)};
}

Bytes bytes_of(const Settings& s, int last) {
    return {static_cast<std::uint8_t>(s.aani + 5), static_cast<std::uint8_t>(s.hardnes + 1),
            static_cast<std::uint8_t>(s.mika_musa), static_cast<std::uint8_t>(last)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Settings read = read_from({data, size});
    FUZZ_CHECK(read == model({data, size}));

    bool written = false, won = false;
    Bytes file, file_after_victory;
    fuzz::run_program([&] {
        game.aani = read.aani;
        game.hardnes = read.hardnes;
        game.mika_musa = read.mika_musa;
        game.pelilapaisty = read.pelilapaisty;
        written = write_settings();
        file = fuzz::read_file("korvanex.snd");
        won = write_settings_after_victory();
        file_after_victory = fuzz::read_file("korvanex.snd");
    });
    FUZZ_CHECK(written && won);
    const Bytes stored = bytes_of(read, read.pelilapaisty + 1);
    FUZZ_CHECK(file == fuzz::text_mode_written(stored));
    FUZZ_CHECK(file_after_victory == fuzz::text_mode_written(bytes_of(read, 25)));

    // Text mode keeps every byte but 13 and 26: a setting stored as one of those reads otherwise.
    const auto kept = [](const Bytes& bytes) {
        return std::find(bytes.begin(), bytes.end(), 13) == bytes.end() &&
               std::find(bytes.begin(), bytes.end(), 26) == bytes.end();
    };
    if (kept(stored)) FUZZ_CHECK(read_from(file) == read);
    Settings won_state = read;
    won_state.pelilapaisty = 24;
    if (kept(bytes_of(read, 25))) FUZZ_CHECK(read_from(file_after_victory) == won_state);
    return 0;
}
