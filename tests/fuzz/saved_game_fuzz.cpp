// The saved game: any file gives its first byte as the wave, or no saved game; a saved wave
// reads back as itself.

#include "fuzz_support.h"
#include "state/game_state.h"
#include "state/settings_files.h"

using fuzz::Bytes;

namespace {

bool wave_code(int code) {
    return (code >= 48 && code <= 99) || (code >= 105 && code <= 114);
}

constexpr std::int32_t playing = 60;  // the wave being played when the saved one is read

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::write_file("korvanex.sav", {data, size});
    bool found = false;
    std::int32_t wave = 0;
    fuzz::run_program([&] {
        game.alienwave = playing;
        found = read_saved_wave();
        wave = game.alienwave;
    });
    const Bytes saved = fuzz::text_mode_read({data, size});
    if (found) {
        FUZZ_CHECK(!saved.empty() && wave == saved[0]);
    } else {
        // No saved game leaves the wave being played; a saved wave code is never passed over.
        FUZZ_CHECK(wave == playing);
        FUZZ_CHECK(saved.empty() || !wave_code(saved[0]));
    }

    if (!found || !wave_code(wave)) return 0;
    bool written = false, read_back = false;
    std::int32_t again = 0;
    fuzz::run_program([&] {
        game.alienwave = wave;
        written = write_saved_wave();
        game.alienwave = playing;
        read_back = read_saved_wave();
        again = game.alienwave;
    });
    FUZZ_CHECK(written && read_back && again == wave);
    FUZZ_CHECK(fuzz::read_file("korvanex.sav") == Bytes{static_cast<std::uint8_t>(wave)});
    return 0;
}
