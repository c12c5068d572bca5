#include "state/settings_files.h"

#include <cstdio>

#include "platform/dos_file.h"
#include "state/game_codes.h"
#include "state/game_state.h"

namespace {

constexpr const char* settings_file = "korvanex.snd";
constexpr const char* saved_game_file = "korvanex.sav";
constexpr std::int32_t sounds_on = 1;
constexpr std::uint8_t bonus_earned = 24;

// The next byte of the file, or the default when the file has no more.
int byte_or(int fallback) {
    const int byte = game.save.get();
    return byte == platform::DosFile::end_of_data ? fallback : byte;
}

bool write_bytes(const char* name, std::initializer_list<std::int32_t> values) {
    game.save.open_for_writing(name);
    for (const std::int32_t value : values)
        game.save.put(static_cast<std::uint8_t>(value));
    return game.save.close();
}

}  // namespace

bool open_to_read(platform::DosFile& file, const char* name) {
    if (file.open_for_reading(name)) return true;
    if (!file.failure().empty())
        std::fprintf(stderr,
                     "korvanex: %s cannot be read: %s (%s); the game goes on as if it were not "
                     "there\n",
                     name, file.failure().c_str(), file.found_at().c_str());
    return false;
}

void read_settings() {
    open_to_read(game.save, settings_file);
    game.aani = byte_or(sounds_on + 5) - 5;
    game.hardnes = static_cast<std::int8_t>(byte_or(codes::novice_pilot + 1) - 1);
    game.mika_musa = static_cast<std::int8_t>(byte_or(codes::battle));
    game.pelilapaisty = static_cast<std::int8_t>(byte_or(1) - 1);
    game.save.close();
}

bool write_settings() {
    return write_bytes(settings_file,
                       {game.aani + 5, game.hardnes + 1, game.mika_musa, game.pelilapaisty + 1});
}

bool write_settings_after_victory() {
    game.pelilapaisty = bonus_earned;
    return write_bytes(settings_file, {game.aani + 5, game.hardnes + 1, game.mika_musa, 25});
}

bool read_saved_wave() {
    open_to_read(game.save, saved_game_file);
    const int wave = game.save.get();
    game.save.close();
    // A byte that is no wave's code (a damaged file) would set up a wave from whatever bytes of
    // the table happen to follow it: it counts as no saved game.
    if (!codes::is_wave_code(wave)) return false;
    game.alienwave = wave;
    return true;
}

bool write_saved_wave() {
    return write_bytes(saved_game_file, {game.alienwave});
}
