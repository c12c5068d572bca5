// The playtesting bot: plays waves on the virtual machine through the key table, as a player
// would, and reports for each wave how often it was cleared, how many frames that took, and
// how much armor it cost.
//
//   playtest [--difficulty 0..4] [--seeds N] [--waves FIRST-LAST] [--data DIR] [--out FILE]
//            [--record DIR [--speed N]]
//
// --record DIR keeps every run as a recording, DIR/wave-CODE-seed-N.kxr, which
// `korvanex-sim --replay` plays again exactly (with --shot, --frames and the rest). Recorded
// runs are played at --speed delay units a frame (400 when not given), a player's pace, so that
// they replay as a player would have seen them.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "playtest/bot.h"

namespace {

const char* difficulty_name(int d) {
    static const char* names[] = {"Star master", "Real spacewarrior", "Skilled pilot",
                                  "Novice pilot", "PRACTISE"};
    return names[d];
}

}  // namespace

int main(int argc, char** argv) {
    int difficulty = 3, seeds = 100, speed = 400;
    std::int32_t first = 48, last = 114;
    std::string data = KORVANEX_SOURCE_DATA_DIR, out, recordings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--difficulty")
            difficulty = std::stoi(value);
        else if (option == "--seeds")
            seeds = std::stoi(value);
        else if (option == "--data")
            data = value;
        else if (option == "--out")
            out = value;
        else if (option == "--record")
            recordings = value;
        else if (option == "--speed")
            speed = std::stoi(value);
        else if (option == "--waves") {
            const auto dash = value.find('-');
            first = std::stoi(value.substr(0, dash));
            last = dash == std::string::npos ? first : std::stoi(value.substr(dash + 1));
        } else {
            std::cerr << "usage: playtest [--difficulty 0..4] [--seeds N] [--waves FIRST-LAST] "
                         "[--data DIR] [--out FILE] [--record DIR [--speed N]]\n";
            return 2;
        }
    }
    if (difficulty < 0 || difficulty > 4 || seeds < 1 || speed < 1 || speed > 65535) return 2;

    std::ostringstream report;
    report << "# Playtest: " << difficulty_name(difficulty) << ", " << seeds
           << " runs a wave\n\nThe bot of tools/playtest plays every wave from its set-up with "
              "full armor. Frames to clear: the median of the runs that cleared the wave (the "
              "final wave: survived its 701 frames). Armor lost: the mean over all runs (a lost "
              "ship counts its whole armor and one more).\n\n"
           << "| wave | code | cleared | median frames | armor lost |\n|---|---|---|---|---|\n";
    for (const std::int32_t code : playtest::all_waves()) {
        if (code < first || code > last) continue;
        int cleared = 0, lost = 0;
        std::vector<int> frames;
        for (int seed = 1; seed <= seeds; ++seed) {
            const playtest::Outcome o =
                playtest::play_wave(code, static_cast<std::int8_t>(difficulty),
                                    static_cast<unsigned>(seed), data, recordings, {}, speed);
            cleared += o.cleared;
            lost += o.armor_lost;
            if (o.cleared) frames.push_back(o.frames);
        }
        std::sort(frames.begin(), frames.end());
        char line[160];
        std::snprintf(line, sizeof line, "| %s | %d | %d %% | %s | %.2f |\n",
                      code > 104 ? ("practice " + std::to_string(code - 104)).c_str()
                                 : std::to_string(code - 47).c_str(),
                      code, 100 * cleared / seeds,
                      frames.empty() ? "-" : std::to_string(frames[frames.size() / 2]).c_str(),
                      static_cast<double>(lost) / seeds);
        report << line;
        std::cerr << line;
    }
    if (out.empty()) {
        std::cout << report.str();
    } else {
        std::ofstream(out) << report.str();
    }
    return 0;
}
