#pragma once
// What every way of running the game starts from: the files it keeps between runs, the
// pictures that play draws, and one wave played on its own (by the playtesting bot, in its
// recordings, in the benchmarks and in the tests).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/game_codes.h"

// The files the game keeps in its current directory from one run to the next.
const std::vector<std::string>& state_file_names();

// The aliens' picture files, for the sprite slots 2..7 (slot 1 holds the ship, "alus.dat").
inline constexpr std::array<const char*, 6> alien_picture_files = {
    "alien.dat", "alien2.dat", "alien3.dat", "alien4.dat", "alien5.dat", "alien6.dat"};
// Reads the ship's picture and the aliens', into their slots, as start-up does.
void read_play_pictures();

struct OneWave {
    std::int32_t code = codes::first_wave;
    std::int8_t difficulty = codes::novice_pilot;  // `hardnes`
    std::int32_t speed = 1;                        // `nopee`: delay units a frame
    std::int32_t effects = 0;                      // `aani`: 1 sounds the effects
    bool pictures = false;  // the ship and the aliens drawn with their pictures
};
// The machine made ready as start-up makes it (the key handler, the frame buffer, the random
// numbers seeded from the clock), the play screen shown and the wave chosen, with no music;
// `peligame` or `wave_setup` sets the wave itself up.
void prepare_one_wave(const OneWave& wave);
// Prepared and set up: ready for its first `play_frame`; false when the wave table has no such
// wave.
bool set_up_one_wave(const OneWave& wave);
// Prepared and played until the wave ends, `speed` delay units a frame.
void play_one_wave(std::int32_t code, std::int8_t difficulty, std::int32_t speed = 1);
