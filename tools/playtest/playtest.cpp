// The playtesting bot: plays waves on the virtual machine through the key table, as a player
// would, and reports for each wave how often it was cleared, how many frames that took, and
// how much armor it cost.
//
//   playtest [--difficulty 0..4] [--seeds N] [--waves FIRST-LAST] [--data DIR] [--out FILE]
//            [--record DIR]
//
// --record DIR keeps every run as a recording, DIR/wave-CODE-seed-N.kxr, which
// `korvanex-sim --replay` plays again exactly (with --shot, --frames and the rest).
//
// The bot looks at what the screen shows (where the aliens and their shots are), keeps out of
// the columns that shots are falling into, and otherwise steers the ship under the alien its
// missile can reach first, with SPACE held (and Z, where the turbo is allowed).

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/recorded_game.h"
#include "display/screens.h"
#include "input/keyboard.h"
#include "platform/recording/recorder.h"
#include "platform/runtime.h"
#include "platform/virtual/virtual_machine.h"
#include "play/peligame.h"
#include "play/play_rules.h"
#include "play/wave_setup.h"
#include "state/game_state.h"

namespace {

constexpr int frame_limit =
    6000;  // four minutes at the usual pace: a wave not cleared by then fails
constexpr std::uint8_t space = 0x39, left = 0x4B, right = 0x4D, enter = 0x1C, turbo = 0x2C;

struct Outcome {
    bool cleared = false;
    int frames = 0;
    int armor_lost = 0;
};

// The bot's hands: it presses and lets go of keys between frames, after the frame's delay.
class Player {
  public:
    explicit Player(platform::Machine& machine) : machine_(machine) {}

    void hold(std::uint8_t key, bool down) {
        if (held_[key] == down) return;
        held_[key] = down;
        if (key == left || key == right) machine_.keyboard.receive(0xE0);  // the grey arrows
        machine_.keyboard.receive(down ? key : static_cast<std::uint8_t>(key | 0x80));
    }

    // Decides this frame's keys from what the screen shows.
    void decide();

  private:
    bool column_in_danger(std::int32_t ship) const;
    std::int32_t aim() const;

    platform::Machine& machine_;
    bool held_[256] = {};
};

bool Player::column_in_danger(std::int32_t ship) const {
    for (std::size_t i = 0; i < game.ammusx_al.size(); ++i) {
        const std::int32_t sx = game.ammusx_al[i];
        if (sx == play::free_slot || sx == 300) continue;
        const std::int32_t sy = game.ammusy_al[i];
        // Shots that reach the ship's rows within the next 18 frames, with a margin of a step.
        if (sy > 110 && sy <= 185 && ship > sx - 36 && ship < sx + 6) return true;
    }
    return false;
}

std::int32_t Player::aim() const {
    std::optional<std::int32_t> best;
    int best_cost = 1 << 30;
    for (std::size_t j = 0; j < game.alienx.size(); ++j) {
        if (game.alientype[j] == play::destroyed) continue;
        // Where the alien will be when a missile launched now reaches it.
        const std::int32_t flight = (play::ship_row - game.alieny[j] - 19) / 3;
        const int speed = (game.alientype[j] + 5) / 2;
        const int direction = game.aliensuunta[j] == play::moving_left    ? -1
                              : game.aliensuunta[j] == play::moving_right ? 1
                                                                          : 0;
        const std::int32_t ahead = std::clamp(game.alienx[j] + direction * speed * flight, 10, 290);
        const std::int32_t ship = std::clamp(ahead + 10 - 15, 10, 280);
        const int cost = std::abs(ship - game.x) + flight;
        if (cost < best_cost) {
            best_cost = cost;
            best = ship;
        }
    }
    return best.value_or(game.x);
}

void Player::decide() {
    if (game.enu < 0) {  // the game-over screen: back to the menu
        hold(enter, true);
        return;
    }
    const bool can_fire = game.alienwave != play::final_wave;
    hold(space, can_fire);
    hold(turbo, can_fire);
    std::int32_t target = aim();
    if (column_in_danger(game.x)) {
        // Step aside to the nearest column out of the shots' way.
        for (std::int32_t offset = 6; offset <= 270; offset += 6) {
            if (game.x + offset <= 280 && !column_in_danger(game.x + offset)) {
                target = game.x + offset;
                break;
            }
            if (game.x - offset >= 10 && !column_in_danger(game.x - offset)) {
                target = game.x - offset;
                break;
            }
        }
    } else if (column_in_danger(target)) {
        target = game.x;
    }
    const bool go_right = target > game.x + 2 && !column_in_danger(game.x + 6);
    const bool go_left = target < game.x - 2 && !column_in_danger(game.x - 6);
    hold(right, go_right);
    hold(left, go_left && !go_right);
}

// The virtual machine with the bot at the keyboard: it plays at every frame's delay.
class PlaytestMachine : public platform::VirtualMachine {
  public:
    explicit PlaytestMachine(platform::VirtualSetup virtual_setup)
        : VirtualMachine(std::move(virtual_setup)), player(*this) {}

    void delay(std::int64_t nanoseconds) override {
        if (++frames > frame_limit ||
            (game.alienwave == play::final_wave && game.ammuslaskuri > 700))
            throw platform::ProgramStopped{};
        player.decide();
        VirtualMachine::delay(nanoseconds);
    }

    Player player;
    int frames = 0;
};

Outcome play_wave(std::int32_t code, std::int8_t difficulty, unsigned seed, const std::string& data,
                  const std::string& recordings) {
    platform::VirtualSetup setup;
    setup.machine.data_directory = data;
    setup.machine.current_directory = "/nonexistent";  // no player files: nothing is written
    setup.clock_start = seed;  // the wave's random numbers are seeded from the clock
    platform::Recording beginning = recording_start(platform::RecordedMachine::virtual_machine,
                                                    seed, setup.machine.current_directory, data);
    beginning.program = one_wave_program(code, difficulty);
    platform::Recorder recorder(std::move(beginning), game_state_digest);
    PlaytestMachine machine(std::move(setup));
    if (!recordings.empty()) machine.attach_tap(&recorder);
    game = GameState{};
    Outcome outcome;
    machine.run([&] { play_one_wave(code, difficulty); });
    if (!recordings.empty()) {
        const std::string file =
            recordings + "/wave-" + std::to_string(code) + "-seed-" + std::to_string(seed) + ".kxr";
        if (!platform::save_recording(file, recorder.recording()))
            std::cerr << "playtest: cannot write " << file << "\n";
    }
    const std::int8_t start = starting_armor(difficulty, code);
    const bool survived_final =
        code == play::final_wave && game.ammuslaskuri > 700 && game.enu >= 0;
    outcome.cleared = (game.monta <= 0 && game.enu >= 0) || survived_final;
    outcome.frames = machine.frames;
    outcome.armor_lost = start - std::max<int>(game.enu, -1);
    return outcome;
}

std::vector<std::int32_t> all_waves() {
    std::vector<std::int32_t> codes;
    for (std::int32_t c = 48; c <= 99; ++c)
        codes.push_back(c);
    for (std::int32_t c = 105; c <= 114; ++c)
        codes.push_back(c);
    return codes;
}

const char* difficulty_name(int d) {
    static const char* names[] = {"Star master", "Real spacewarrior", "Skilled pilot",
                                  "Novice pilot", "PRACTISE"};
    return names[d];
}

}  // namespace

int main(int argc, char** argv) {
    int difficulty = 3, seeds = 100;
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
        else if (option == "--waves") {
            const auto dash = value.find('-');
            first = std::stoi(value.substr(0, dash));
            last = dash == std::string::npos ? first : std::stoi(value.substr(dash + 1));
        } else {
            std::cerr << "usage: playtest [--difficulty 0..4] [--seeds N] [--waves FIRST-LAST] "
                         "[--data DIR] [--out FILE] [--record DIR]\n";
            return 2;
        }
    }
    if (difficulty < 0 || difficulty > 4 || seeds < 1) return 2;

    std::ostringstream report;
    report << "# Playtest: " << difficulty_name(difficulty) << ", " << seeds
           << " runs a wave\n\nThe bot of tools/playtest plays every wave from its set-up with "
              "full armor. Frames to clear: the median of the runs that cleared the wave (the "
              "final wave: survived its 701 frames). Armor lost: the mean over all runs (a lost "
              "ship counts its whole armor and one more).\n\n"
           << "| wave | code | cleared | median frames | armor lost |\n|---|---|---|---|---|\n";
    for (const std::int32_t code : all_waves()) {
        if (code < first || code > last) continue;
        int cleared = 0, lost = 0;
        std::vector<int> frames;
        for (int seed = 1; seed <= seeds; ++seed) {
            const Outcome o = play_wave(code, static_cast<std::int8_t>(difficulty),
                                        static_cast<unsigned>(seed), data, recordings);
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
