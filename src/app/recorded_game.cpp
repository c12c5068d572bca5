/*
 * Gives recordings their view of the game: it digests the global `game` into 16 numbers, says how
 * far each state and data file is read, and turns a run's program into text and back.
 * group_digests reads `game` directly, and game_state_reading condenses its result for the
 * checkpoints. recording_start and data_files_warning go through the same data_file_readers, so
 * the digests they compare cover the same stretch of each file. one_wave_program and
 * recorded_program are two halves of one text format and must change together.
 */
#include "app/recorded_game.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>

#include "display/frame_buffer.h"
#include "input/speed_screen.h"
#include "recording/recorded_files.h"
#include "recording/sketched_digest.h"
#include "shell/data_check.h"
#include "shell/outer_loop.h"
#include "shell/start_up.h"
#include "state/game_codes.h"
#include "state/game_state.h"
#include "state/settings_files.h"

namespace {

using platform::Digest;

template <std::size_t count>
void add_bytes(Digest& digest, const std::array<std::uint8_t, count>& values) {
    digest.add(values.data(), values.size());
}
template <std::size_t count>
void add_bytes(Digest& digest, const std::array<std::int8_t, count>& values) {
    digest.add(values.data(), values.size());
}
template <std::size_t count>
void add_words(Digest& digest, const std::array<std::int32_t, count>& values) {
    digest.add_words(values);
}
// Widens signed values with their sign before the cast, so -1 goes in as 64 one bits whatever the
// width of its field.
void add_values(Digest& digest, std::initializer_list<std::int64_t> values) {
    for (const std::int64_t value : values)
        digest.add_value(static_cast<std::uint64_t>(value));
}

// Every value of `game`, in 16 groups, each value in a fixed byte order; the frame buffer by
// its contents; the pointers and the file handle only by whether they are set (addresses
// differ between builds and runs). The game's pace goes with the speed, which sets it. The
// names say what each group holds.
const std::vector<std::string> group_names = {
    "gamestate, hardnes, alienwave",
    "x",
    "nopee, aani, mika_musa, pelilapaisty, the game time (its delays and its clock)",
    "buf (the frame buffer's contents)",
    "save, installed, original, info",
    "keybuffer",
    "enu, monta",
    "ammuslaskuri, ammuslaskuri_al",
    "alienx, alieny",
    "aliensuunta, alientype",
    "ammusx, ammusy",
    "ammusx_al, ammusy_al, ammustype",
    "posahdus",
    "am_effect, bgstars",
    "sprite1 to sprite7",
    "musa, laske_musa, n, joku",
};

// Slot i belongs to group_names[i], so a group moved or added here has to be moved or added there
// too.
std::array<std::uint64_t, 16> group_digests(const platform::Pace& pace) {
    const GameState& g = game;
    std::array<Digest, 16> d;
    add_values(d[0], {g.gamestate, g.hardnes, g.alienwave});
    add_values(d[1], {g.x});
    add_values(d[2], {g.nopee, g.aani, g.mika_musa, g.pelilapaisty});
    d[2].add_value(pace.delay_units);
    d[2].add_value(pace.clock_readings);
    d[2].add_value(static_cast<std::uint64_t>(pace.clock_seen));
    // The flag goes in before the contents, so a null buffer still adds a value and is not read
    // through.
    d[3].add_value(g.buf != nullptr);
    if (g.buf) d[3].add(g.buf, frame_buffer_size);
    add_values(d[4], {g.save.is_open(), g.installed, g.original.routine != nullptr,
                      g.info.routine != nullptr});
    add_bytes(d[5], g.keybuffer);
    add_values(d[6], {g.enu, g.monta});
    add_values(d[7], {g.ammuslaskuri, g.ammuslaskuri_al});
    add_words(d[8], g.alienx);
    add_words(d[8], g.alieny);
    add_words(d[9], g.aliensuunta);
    add_words(d[9], g.alientype);
    add_words(d[10], g.ammusx);
    add_words(d[10], g.ammusy);
    add_words(d[11], g.ammusx_al);
    add_words(d[11], g.ammusy_al);
    add_words(d[11], g.ammustype);
    for (const Explosion& e : g.posahdus)
        add_values(d[12], {e.x, e.y, e.timer});
    for (const Spark& spark : g.am_effect)
        add_values(d[13], {spark.life, spark.colour, spark.y, spark.x});
    for (const Star& star : g.bgstars)
        add_values(d[13], {star.x, star.y, star.colour});
    add_bytes(d[14], g.sprite1);
    // The braced list needs pointers of a single type, so it can hold arrays of one size only;
    // sprite1 goes in by itself before them.
    for (const auto* sprite :
         {&g.sprite2, &g.sprite3, &g.sprite4, &g.sprite5, &g.sprite6, &g.sprite7})
        add_bytes(d[14], *sprite);
    add_bytes(d[15], g.musa);
    add_values(d[15], {g.laske_musa, g.n, g.joku});
    std::array<std::uint64_t, 16> digests;
    for (std::size_t i = 0; i < digests.size(); ++i)
        digests[i] = d[i].value();
    return digests;
}

// How far the game reads a state file: a speed file's dashes up to the highest speed or a byte
// 255, the settings' four bytes, the saved game's wave code.
platform::StateFileReading reading_of(const std::string& state_file) {
    constexpr std::uint8_t speed_file_end = 255;
    if (state_file == "speed.spa") return {state_file, highest_speed, speed_file_end};
    if (state_file == "korvanex.snd") return {state_file, settings_file_length, std::nullopt};
    if (state_file == "korvanex.sav") return {state_file, saved_game_length, std::nullopt};
    // A name not listed above is read whole: no practical limit on its length and no end byte.
    return {state_file, std::numeric_limits<std::uint64_t>::max(), std::nullopt};
}

std::vector<platform::StateFileReading> state_file_readings() {
    std::vector<platform::StateFileReading> readings;
    for (const std::string& name : state_file_names())
        readings.push_back(reading_of(name));
    return readings;
}

// A picture or a tune, read into its slot: up to its first byte 255 or the slot's last entry.
class SlotReading : public platform::DataFileReading {
  public:
    explicit SlotReading(std::size_t entries) : left_(entries) {}
    // Returns whether another byte is wanted. With 3 entries and no end mark the count goes 2, 1,
    // 0, and the third byte is the last. An end mark stops the reading without being counted. The
    // slot must have at least one entry, as the unsigned count would wrap round from zero.
    bool take(std::uint8_t byte) override {
        constexpr std::uint8_t end_mark = 255;
        return byte != end_mark && --left_ > 0;
    }

  private:
    std::size_t left_;
};

// The wave table, as the start-up check reads it: until every wave the game can reach has its
// entry, passing over all but the marks while it looks for the next.
class WaveTableReading : public platform::DataFileReading {
  public:
    bool take(std::uint8_t byte) override {
        // The check takes the byte before it is asked, so the byte that completes the last entry
        // ends the reading.
        check_.take(byte);
        return !check_.every_entry_complete();
    }
    // Names the byte the reader may pass on to. While the check waits for a mark, the bytes before
    // it make no difference; otherwise there is no such byte and nothing may be passed over.
    std::optional<std::uint8_t> reads_on_to() const override {
        if (check_.waiting_for_mark()) return codes::entry_mark;
        return std::nullopt;
    }

  private:
    WaveTableCheck check_;
};

// The entries of the slot each picture or tune is read into.
std::size_t slot_entries(const std::string& name) {
    for (const char* alien : alien_picture_files)
        if (name == alien) return game.sprite2.size();
    for (const char* tune : {"muspop.dat", "musarabi.dat", "muscurse.dat", "musgrazy.dat"})
        if (name == tune) return game.musa.size();
    // Whatever the lists above do not name falls here, so a new file read into another slot needs
    // its own case, or its reading would stop at the wrong length.
    return game.sprite1.size();  // the logo, the ship and its damaged pictures
}

// Pairs each name with a function that makes a reading, not with a reading: one is used up as it
// takes bytes, so every pass over a file needs a new one.
std::vector<platform::DataFileReader> data_file_readers() {
    std::vector<platform::DataFileReader> readers;
    for (const std::string name : required_files) {
        // The slot's size is worked out here and kept in the lambda by value, so nothing refers to
        // `name` after this turn of the loop.
        if (name == "waves.rkk")
            readers.push_back({name, [] { return std::make_unique<WaveTableReading>(); }});
        else
            readers.push_back({name, [entries = slot_entries(name)] {
                                   return std::make_unique<SlotReading>(entries);
                               }});
    }
    return readers;
}

}  // namespace

// The size is checked only where pointers take 8 bytes, since it varies with them. Once a new
// value has its group, the number must be set to the new size as well.
platform::Sketched game_state_reading(const platform::Pace& pace) {
    // A value added to `game` belongs in one of the groups above: this size says it is not.
    static_assert(sizeof(void*) != 8 || sizeof(GameState) == 5016,
                  "a value of `game` the recordings' digest leaves out");
    const std::array<std::uint64_t, 16> digests = group_digests(pace);
    return platform::sketched(digests);
}

// An empty pace stands in for the real one, so how fast a run went has no effect through it; the
// value differs from a checkpoint's reading whenever that has a pace of its own.
std::uint64_t game_state_digest() {
    return game_state_reading({}).digest;
}

// Hands over the reading function itself, so the state is read when a checkpoint calls it, not
// now.
platform::StateDigest game_state_digests() {
    return {game_state_reading, group_names};
}

// Has to be called before the program runs, while the state files are still as the run will find
// them. The program is not set here; recorded_program takes an empty one as the whole game.
platform::Recording recording_start(platform::RecordedMachine machine, std::int64_t calendar_start,
                                    const std::filesystem::path& current_directory,
                                    const std::filesystem::path& data_directory) {
    platform::Recording recording;
    recording.game_version = KORVANEX_VERSION;
    recording.build = KORVANEX_BUILD;
    recording.machine = machine;
    recording.calendar_start = calendar_start;
    recording.state_files = platform::read_state_files(current_directory, state_file_readings());
    recording.data_files =
        platform::digest_data_files(current_directory, data_directory, data_file_readers());
    return recording;
}

std::string data_files_warning(const platform::Recording& recording,
                               const std::filesystem::path& data_directory) {
    // The data directory is given in both places, so the current directory has no part in the
    // comparison.
    const std::vector<std::string> differing = platform::differing_data_files(
        recording.data_files,
        platform::digest_data_files(data_directory, data_directory, data_file_readers()));
    if (differing.empty()) return {};
    std::string names;
    for (const std::string& name : differing)
        names += (names.empty() ? "" : ", ") + name;
    return "the data files differ from the recorded run's (" + names +
           "): the replay may go out of step";
}

// Code 5 at difficulty 1 gives "wave 5 1" at speed 1 and "wave 5 1 3" at speed 3. The int8_t
// difficulty is promoted to int by to_string, so it is written as a number and not as a character.
std::string one_wave_program(std::int32_t code, std::int8_t difficulty, std::int32_t speed) {
    std::string program = "wave " + std::to_string(code) + " " + std::to_string(difficulty);
    if (speed != 1) program.append(" ").append(std::to_string(speed));
    return program;
}

namespace {

// A whole number written as this program writes it, within the bounds; nothing otherwise.
std::optional<int> whole_number(const std::string& word, int lowest, int highest) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Writing the value back and comparing rejects spellings from_chars accepts, such as "05" or
    // "-0". The end check rejects "5x", and the error check an empty word or a number too large
    // for an int.
    if (error != std::errc() || end != word.data() + word.size() || std::to_string(value) != word ||
        value < lowest || value > highest)
        return std::nullopt;
    return value;
}

}  // namespace

// Checks the text now and returns a function to run later. The wave's numbers are copied into it,
// so it does not depend on the recording staying alive.
std::function<void()> recorded_program(const platform::Recording& recording) {
    if (recording.program.empty()) return game_main;
    std::istringstream text(recording.program);
    std::vector<std::string> words;
    for (std::string word; text >> word;)
        words.push_back(word);
    if ((words.size() == 3 || words.size() == 4) && words[0] == "wave") {
        const auto code = whole_number(words[1], 0, 255);
        const auto difficulty = whole_number(words[2], codes::star_master, codes::practice);
        // The speed starts at 2 because one_wave_program leaves 1 unsaid: "wave 5 1 1" is refused,
        // so each run has one spelling of its numbers. Both branches give an optional, which lets
        // the test below treat a missing speed like a given one.
        const auto speed = words.size() == 4 ? whole_number(words[3], 2, 65535) : 1;
        if (code && difficulty && speed)
            return [code = *code, difficulty = *difficulty, speed = *speed] {
                play_one_wave(code, static_cast<std::int8_t>(difficulty), speed);
            };
    }
    // Reached for an unknown first word, a wrong count of words or a number out of bounds alike.
    throw platform::RecordingError("a recording of a program this build does not know ('" +
                                   recording.program + "')");
}

std::string recording_version_note(const platform::Recording& recording) {
    // Both version and build must match for the note to be empty; a different build of the same
    // version is named too.
    if (recording.game_version == KORVANEX_VERSION && recording.build == KORVANEX_BUILD) return {};
    return " (recorded by KORVANEX " + recording.game_version + ", build " + recording.build + ")";
}
