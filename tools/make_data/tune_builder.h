#pragma once
// The tunes: assets/tunes/*.txt, written in the notation of assets/tunes/README.md, become the
// music files, one signed tone value an entry.
//
// A tune is one pass of 996 frames, one note a frame, in the order the player sounds them. The
// player sounds entries 1..995 and then entry 0, so the file holds the tune turned by one:
// frame 995 is entry 0 and frame k is entry k + 1.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tunes {

constexpr int pass_frames = 996;

// What the speaker sounds for a tone value: the run-time's divisor 1193046 / v, of which the
// timer keeps the low 16 bits (0 counting as 65536). 0 is silence.
double heard_frequency(int value);

// The value in -128..127 whose heard frequency is nearest to `hz` (in cents).
int nearest_value(double hz);

// Whether a value survives the file: its byte, (value + 47) mod 256, must not be 255 (the end
// mark), 13 (dropped by the text-mode read) or 26 (the text-mode end).
bool storable(int value);

// How far, in cents, the interval between two tones lies from the nearest interval that is in
// tune, in any octave: equal-tempered (a whole number of semitones) or just (1/1, 16/15, 9/8,
// 6/5, 5/4, 4/3, 45/32, 3/2, 8/5, 5/3, 9/5, 15/8). The builder warns about a chord in which two
// tones are more than `chord_tolerance_cents` from it.
double mistuning_cents(double hz, double other_hz);
constexpr double chord_tolerance_cents = 25;

struct Tune {
    std::string file;
    std::vector<std::int8_t> frames;  // the pass, in the order it sounds
    // What sounds out of tune, "path:line: why", once a line: the tune is built all the same.
    std::vector<std::string> warnings;
};

// Reads one tune source; throws DataError with the line and the reason for any fault.
Tune read_tune(const std::filesystem::path& path);

// Every tune in assets/tunes, in file-name order.
std::vector<Tune> read_tunes(const std::filesystem::path& assets);

// The bytes of a tune's file.
std::vector<std::uint8_t> encode(const Tune& tune);

// A file's bytes decoded as the game's loader reads them (text-mode rules, the end mark), then
// put in the order the player sounds one pass: entries 1..995, then 0. Missing entries are 0.
std::vector<std::int8_t> pass_of(const std::vector<std::uint8_t>& bytes);

}  // namespace tunes
