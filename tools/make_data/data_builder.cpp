/*
 * Turns the text sources in the assets folder into the bytes of the game's data files, kept in a
 * map from file name to content; writing them out is left to the caller. build_data is the way in
 * and takes the pictures first, then the wave table, then the tunes. The picture and wave readers
 * check everything as they go and throw a DataError at the first fault, so the encoding can narrow
 * their values to bytes without checks of its own.
 */
#include "make_data/data_builder.h"

#include "make_data/tune_builder.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using Legend = std::map<char, int>;

// The carriage return goes first, so an empty line with Windows line endings counts as empty too.
// A picture row that starts with # is dropped as a comment, and the row count then no longer fits.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw DataError("cannot read " + path.string());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        lines.push_back(line);
    }
    return lines;
}

// Indices whose bytes the game's readers cannot keep: 255 ends the data, and the text-mode
// rules drop 13 and stop at 26.
bool storable(int index) {
    // The same sum build_data makes when it stores an index. 208 gives 255, 222 gives 269 and so
    // 13, 235 gives 282 and so 26: these three are refused.
    const int byte = (index + 47) % 256;
    return byte != 255 && byte != 13 && byte != 26;
}

Legend read_legend(const std::filesystem::path& path) {
    Legend legend;
    for (const std::string& line : lines_of(path)) {
        std::istringstream words(line);
        // Reading a char skips blanks, so a space cannot be a symbol.
        char symbol = 0;
        int index = -1;
        if (!(words >> symbol >> index) || index < 0 || index > 255)
            throw DataError(path.string() + ": bad legend line \"" + line + "\"");
        if (!storable(index))
            throw DataError(path.string() + ": index " + std::to_string(index) +
                            " cannot be stored in a picture file");
        // A symbol listed twice keeps its last index.
        legend[symbol] = index;
    }
    return legend;
}

Picture read_picture(const std::filesystem::path& path, const Legend& legend) {
    const std::vector<std::string> lines = lines_of(path);
    // Always throws, so the code after each check can rely on what was checked.
    const auto fail = [&](const std::string& why) { throw DataError(path.string() + ": " + why); };
    Picture picture;
    // The count is tested first, so the two header lines exist before they are looked at. rfind
    // from position 0 matches only at the start of the line.
    if (lines.size() < 2 || lines[0].rfind("file ", 0) != 0 || lines[1].rfind("size ", 0) != 0)
        fail("expected a \"file NAME\" line and a \"size W H\" line");
    picture.file = lines[0].substr(5);
    std::istringstream size(lines[1].substr(5));
    if (!(size >> picture.width >> picture.height) || picture.width <= 0 || picture.height <= 0)
        fail("bad size");
    if (static_cast<int>(lines.size()) - 2 != picture.height)
        fail(std::to_string(lines.size() - 2) + " rows, size says " +
             std::to_string(picture.height));
    // Rows follow the two header lines, so messages count from one: lines[2] is row 1.
    for (std::size_t row = 2; row < lines.size(); ++row) {
        if (static_cast<int>(lines[row].size()) != picture.width)
            fail("row " + std::to_string(row - 1) + " is " + std::to_string(lines[row].size()) +
                 " wide, size says " + std::to_string(picture.width));
        // Entries keep the plain index, which the legend has limited to 0..255; the shift by 47
        // comes only in build_data.
        for (const char symbol : lines[row]) {
            const auto found = legend.find(symbol);
            if (found == legend.end())
                fail(std::string("row ") + std::to_string(row - 1) + ": '" + symbol +
                     "' is not in the legend");
            picture.entries.push_back(static_cast<std::uint8_t>(found->second));
        }
    }
    return picture;
}

// 52 codes in the first range and 10 in the second: 62 waves, and read_waves asks for every one.
// Neither range holds 13, 26 or 33.
bool wave_code(int code) {
    return (code >= 48 && code <= 99) || (code >= 105 && code <= 114);
}

// Bytes a wave record cannot hold: 13 and 26 (the text-mode rules) and 33 (the entry mark).
bool record_byte(int value) {
    return value != 13 && value != 26 && value != '!';
}

}  // namespace

// Returns the waves in the order of the file, not of their codes. Each must appear once, with
// exactly ten aliens.
std::vector<Wave> read_waves(const std::filesystem::path& assets) {
    const std::filesystem::path path = assets / "waves.txt";
    std::vector<Wave> waves;
    std::vector<bool> seen(256, false);
    for (std::string line : lines_of(path)) {
        // Cuts a comment at the end of a line; what is then blank is skipped below. The line is a
        // copy, so it can be cut.
        if (const auto comment = line.find('#'); comment != std::string::npos) line.erase(comment);
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        const auto fail = [&](const std::string& why) {
            throw DataError(path.string() + ": " + why + " (\"" + line + "\")");
        };
        if (first == "wave") {
            int code = 0;
            if (!(words >> code) || !wave_code(code)) fail("no such wave code");
            if (seen[static_cast<std::size_t>(code)])
                fail("wave " + std::to_string(code) + " twice");
            seen[static_cast<std::size_t>(code)] = true;
            // The alien lines that follow go to this wave until the next "wave" line.
            waves.push_back({code, {}});
            continue;
        }
        if (waves.empty()) fail("an alien before the first wave");
        WaveAlien alien{};
        // Reads the line again from its start, because the column was already taken as the first
        // word.
        std::istringstream record(line);
        if (!(record >> alien.column >> alien.row >> alien.direction >> alien.kind))
            fail("expected: column row direction kind");
        if (alien.column < 10 || alien.column > 255 || alien.row < 10 || alien.row > 150)
            fail(
                "the alien must start inside the field, above the ship, at a column that fits a "
                "byte");
        if (alien.direction != '<' && alien.direction != '>') fail("direction < or >");
        if (alien.kind < 2 || alien.kind > 7) fail("kind 2..7");
        if (!record_byte(alien.column) || !record_byte(alien.row))
            fail("13, 26 and 33 cannot be stored");
        // Checked before the alien is added, so ten pass and the eleventh is refused.
        if (waves.back().aliens.size() == 10) fail("more than ten aliens");
        waves.back().aliens.push_back(alien);
    }
    // Too few aliens can only be told once the whole file is read, as another line could still
    // have added one.
    for (const Wave& wave : waves)
        if (wave.aliens.size() != 10)
            throw DataError(path.string() + ": wave " + std::to_string(wave.code) + " has " +
                            std::to_string(wave.aliens.size()) + " aliens, not 10");
    for (int code = 0; code < 256; ++code)
        if (wave_code(code) && !seen[static_cast<std::size_t>(code)])
            throw DataError(path.string() + ": no wave " + std::to_string(code));
    return waves;
}

std::vector<Picture> read_pictures(const std::filesystem::path& assets) {
    const std::filesystem::path folder = assets / "pictures";
    const Legend legend = read_legend(folder / "legend.txt");
    std::vector<std::filesystem::path> sources;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".txt" && entry.path().filename() != "legend.txt")
            sources.push_back(entry.path());
    // The directory gives its files in no set order; sorting makes the result the same on every
    // machine.
    std::sort(sources.begin(), sources.end());
    std::vector<Picture> pictures;
    for (const auto& source : sources)
        pictures.push_back(read_picture(source, legend));
    return pictures;
}

std::map<std::string, std::vector<std::uint8_t>> build_data(const std::filesystem::path& assets,
                                                            std::vector<std::string>* warnings) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const Picture& picture : read_pictures(assets)) {
        // Two pictures that name the same file are joined in it, in the sorted order of their
        // sources.
        std::vector<std::uint8_t>& bytes = files[picture.file];
        for (const std::uint8_t index : picture.entries)
            bytes.push_back(static_cast<std::uint8_t>(index + 47));
    }
    std::vector<std::uint8_t>& table = files["waves.rkk"];
    // An entry is 43 bytes: the mark, the code, ten aliens of four bytes and the line end. The
    // kind is stored as a digit, so 2 becomes '2'. All 62 waves take 2666 bytes.
    for (const Wave& wave : read_waves(assets)) {
        table.push_back('!');
        table.push_back(static_cast<std::uint8_t>(wave.code));
        for (const WaveAlien& alien : wave.aliens)
            table.insert(table.end(), {static_cast<std::uint8_t>(alien.column),
                                       static_cast<std::uint8_t>(alien.row),
                                       static_cast<std::uint8_t>(alien.direction),
                                       static_cast<std::uint8_t>('0' + alien.kind)});
        table.push_back('\n');  // one entry a line, for whoever looks at the file
    }
    for (const tunes::Tune& tune : tunes::read_tunes(assets)) {
        // Looked up before the assignment below, which would otherwise replace a picture file, the
        // wave table or an earlier tune without a word.
        if (files.count(tune.file)) throw DataError("two sources make " + tune.file);
        files[tune.file] = tunes::encode(tune);
        // Added after whatever the caller's list already holds; a null pointer drops the warnings.
        if (warnings) warnings->insert(warnings->end(), tune.warnings.begin(), tune.warnings.end());
    }
    return files;
}
