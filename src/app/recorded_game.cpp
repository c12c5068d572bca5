#include "app/recorded_game.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <sstream>

#include "display/frame_buffer.h"
#include "input/speed_screen.h"
#include "platform/recording/digest.h"
#include "platform/recording/recorded_files.h"
#include "shell/korvanex.h"
#include "shell/start_up.h"
#include "state/game_state.h"
#include "state/settings_files.h"

namespace {

struct ByteRange {
    std::size_t begin, end;
};

template <typename Member>
ByteRange range_of(const GameState& state, const Member& member) {
    const auto begin = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(&member) -
                                                reinterpret_cast<const std::uint8_t*>(&state));
    return {begin, begin + sizeof member};
}

// The runs of bytes in a GameState that hold plain values. Padding is found by building the
// state twice over differently filled memory: a byte that comes out different was never
// written. The pointers and the file handle are left out by name.
std::vector<ByteRange> plain_value_ranges() {
    alignas(GameState) std::uint8_t zeros[sizeof(GameState)];
    alignas(GameState) std::uint8_t ones[sizeof(GameState)];
    std::memset(zeros, 0x00, sizeof zeros);
    std::memset(ones, 0xFF, sizeof ones);
    auto* first = new (zeros) GameState;
    auto* second = new (ones) GameState;
    std::vector<bool> plain(sizeof(GameState));
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = zeros[i] == ones[i];
    for (const ByteRange left_out :
         {range_of(*first, first->buf), range_of(*first, first->save),
          range_of(*first, first->original), range_of(*first, first->info)})
        std::fill(plain.begin() + static_cast<std::ptrdiff_t>(left_out.begin),
                  plain.begin() + static_cast<std::ptrdiff_t>(left_out.end), false);
    first->~GameState();
    second->~GameState();

    std::vector<ByteRange> ranges;
    for (std::size_t i = 0; i < plain.size();) {
        if (!plain[i]) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        while (i < plain.size() && plain[i])
            ++i;
        ranges.push_back({begin, i});
    }
    return ranges;
}

// The most the game reads of a state file: a speed file's dashes up to the highest speed, the
// settings' bytes, the saved game's wave code; of any other, all of it.
std::uint64_t most_read_of(const std::string& state_file) {
    if (state_file == "speed.spa") return highest_speed;
    if (state_file == "korvanex.snd") return settings_file_length;
    if (state_file == "korvanex.sav") return saved_game_length;
    return std::numeric_limits<std::uint64_t>::max();
}

std::vector<platform::StateFileReading> state_file_readings() {
    std::vector<platform::StateFileReading> readings;
    for (const std::string& name : state_file_names())
        readings.push_back({name, most_read_of(name)});
    return readings;
}

}  // namespace

std::uint64_t game_state_digest() {
    static const std::vector<ByteRange> ranges = plain_value_ranges();
    platform::Digest digest;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&game);
    for (const ByteRange range : ranges)
        digest.add(bytes + range.begin, range.end - range.begin);
    digest.add_value(game.buf != nullptr);
    if (game.buf) digest.add(game.buf, frame_buffer_size);
    digest.add_value(game.save.is_open());
    digest.add_value(game.original.routine != nullptr);
    digest.add_value(game.info.routine != nullptr);
    return digest.value();
}

platform::Recording recording_start(platform::RecordedMachine machine, std::int64_t calendar_start,
                                    const std::filesystem::path& current_directory,
                                    const std::filesystem::path& data_directory) {
    platform::Recording recording;
    recording.machine = machine;
    recording.calendar_start = calendar_start;
    recording.state_files = platform::read_state_files(current_directory, state_file_readings());
    recording.data_files =
        platform::digest_data_files(current_directory, data_directory, state_file_names());
    return recording;
}

std::string data_files_warning(const platform::Recording& recording,
                               const std::filesystem::path& data_directory) {
    const std::vector<std::string> differing = platform::differing_data_files(
        recording.data_files,
        platform::digest_data_files(data_directory, data_directory, state_file_names()));
    if (differing.empty()) return {};
    std::string names;
    for (const std::string& name : differing)
        names += (names.empty() ? "" : ", ") + name;
    return "the data files differ from the recorded run's (" + names +
           "): the replay may go out of step";
}

std::string one_wave_program(std::int32_t code, std::int8_t difficulty) {
    return "wave " + std::to_string(code) + " " + std::to_string(difficulty);
}

std::function<void()> recorded_program(const platform::Recording& recording) {
    if (recording.program.empty()) return korvanex_main;
    std::istringstream words(recording.program);
    std::string word, rest;
    int code = 0, difficulty = 0;
    if (words >> word >> code >> difficulty && word == "wave" && !(words >> rest) &&
        difficulty >= 0 && difficulty <= 4 && code >= 0 && code <= 255)
        return [code, difficulty] { play_one_wave(code, static_cast<std::int8_t>(difficulty)); };
    throw platform::RecordingError("a recording of a program this build does not know ('" +
                                   recording.program + "')");
}
