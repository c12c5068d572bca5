#pragma once
// The whole game played by the bot: a key script takes it from the speed screen into the first
// wave, then the bot plays every wave, plays a lost one again with CTRL after its game over,
// goes on with ENTER from each screen that waits for it (the hints, the closing pages), and
// stops once the game is won or the practice course completed, back on the way to the menu.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace playtest {

struct WholeGameOptions {
    std::filesystem::path directory;  // the player's folder: its files are the start's
    std::filesystem::path data;       // the game's data files
    std::string keys;                 // the key script to the first wave
    std::int64_t clock_start = 1'000'000'000;
    double until = 3600;                          // virtual seconds: a game not ended by then stops
    std::optional<std::filesystem::path> record;  // keeps the run as a recording
};

struct WholeGameOutcome {
    int waves_cleared = 0;
    int game_overs = 0;
    bool ended = false;  // won, or the practice course completed
    double seconds = 0;  // virtual
};

WholeGameOutcome play_whole_game(const WholeGameOptions& options);

}  // namespace playtest
