#pragma once
// Builds the game's data files from their readable sources in assets/.
//
// Pictures: assets/pictures/legend.txt gives each grid character its palette index; every other
// .txt file there is one picture: a "file NAME" line, a "size W H" line and H rows of W
// characters. A picture file holds one byte an entry: (index + 47) mod 256.

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Picture {
    std::string file;
    int width = 0, height = 0;
    std::vector<std::uint8_t> entries;  // palette indices, row by row
};

// The wave table: assets/waves.txt, a "wave CODE" line and ten "column row direction kind"
// lines a wave, becomes waves.rkk: '!', the code, and four bytes an alien.
struct WaveAlien {
    int column, row;
    char direction;  // '<' or '>'
    int kind;        // 2..7
};
struct Wave {
    int code;
    std::vector<WaveAlien> aliens;
};
std::vector<Wave> read_waves(const std::filesystem::path& assets);

// Every picture of the sources, in file-name order; throws DataError naming the fault.
std::vector<Picture> read_pictures(const std::filesystem::path& assets);

// The tunes: see make_data/tune_builder.h.

// Every data file by name, with its bytes. What the sources hold that builds but deserves a look
// (a chord out of tune) is added to `warnings` when it is given.
std::map<std::string, std::vector<std::uint8_t>> build_data(
    const std::filesystem::path& assets, std::vector<std::string>* warnings = nullptr);
