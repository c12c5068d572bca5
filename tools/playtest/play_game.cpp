// The whole game played by the playtesting bot, from a key script for the way into the first
// wave, kept as a recording that replays without the bot:
//
//   play-game --dir DIR --keys FILE [--data DIR] [--clock SECONDS] [--until SECONDS]
//             [--record FILE]
//
// Prints what the bot achieved; the status is 0 when it won the game (or completed the
// practice course), 1 when the time ran out first, 2 for a wrong option.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/virtual/key_script.h"
#include "playtest/whole_game.h"
#include "recording/recording.h"

namespace {

constexpr const char* usage =
    "usage: play-game --dir DIR --keys FILE [--data DIR] [--clock SECONDS] [--until SECONDS]\n"
    "                 [--record FILE]\n";

double number(const std::string& text, const std::string& option) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0 || value > 1e9)
        throw std::invalid_argument(option + " takes a number of seconds, not '" + text + "'");
    return value;
}

playtest::WholeGameOptions parse(const std::vector<std::string>& arguments) {
    playtest::WholeGameOptions options;
    options.data = KORVANEX_SOURCE_DATA_DIR;
    bool directory = false, keys = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option != "--dir" && option != "--keys" && option != "--data" && option != "--clock" &&
            option != "--until" && option != "--record")
            throw std::invalid_argument("unknown option " + option);
        if (i + 1 >= arguments.size()) throw std::invalid_argument(option + " needs a value");
        const std::string& value = arguments[++i];
        if (option == "--dir") {
            options.directory = value;
            directory = true;
        } else if (option == "--keys") {
            std::ifstream file(value);
            std::ostringstream text;
            if (!file || !(text << file.rdbuf()))
                throw std::invalid_argument("cannot read the key script " + value);
            options.keys = text.str();
            keys = true;
        } else if (option == "--data") {
            options.data = value;
        } else if (option == "--clock") {
            options.clock_start = static_cast<std::int64_t>(number(value, option));
        } else if (option == "--until") {
            options.until = number(value, option);
        } else {
            options.record = value;
        }
    }
    if (!directory || !keys) throw std::invalid_argument("--dir and --keys are needed");
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    playtest::WholeGameOptions options;
    try {
        options = parse({argv + 1, argv + argc});
    } catch (const std::invalid_argument& error) {
        std::cerr << "play-game: " << error.what() << "\n" << usage;
        return 2;
    }
    try {
        const playtest::WholeGameOutcome outcome = playtest::play_whole_game(options);
        std::printf("%s: %d waves cleared, %d game overs, %.1f s\n",
                    outcome.ended ? "ended" : "stopped", outcome.waves_cleared, outcome.game_overs,
                    outcome.seconds);
        return outcome.ended ? 0 : 1;
    } catch (const platform::KeyScriptError& error) {
        std::cerr << "play-game: " << error.what() << "\n";
        return 2;
    } catch (const platform::RecordingError& error) {
        std::cerr << "play-game: " << error.what() << "\n";
        return 2;
    }
}
