#include "playtest/bot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/recorded_game.h"
#include "display/frame_buffer.h"
#include "display/screens.h"
#include "input/keyboard.h"
#include "platform/recording/recorder.h"
#include "platform/runtime.h"
#include "platform/virtual/virtual_machine.h"
#include "play/peligame.h"
#include "play/play_rules.h"
#include "play/wave_setup.h"
#include "shell/start_up.h"
#include "state/game_state.h"

namespace playtest {
namespace {

constexpr int frame_limit =
    6000;  // four minutes at the usual pace: a wave not cleared by then fails
constexpr std::uint8_t space = 0x39, left = 0x4B, right = 0x4D, enter = 0x1C, turbo = 0x2C;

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
        if (frames == 0 && watch.frame_buffer) {
            std::uint8_t* buffer = watch.frame_buffer();
            std::memcpy(buffer, game.buf, frame_buffer_size);
            game.buf = buffer;
        }
        if (watch.every_frame) watch.every_frame();
        if (++frames > frame_limit ||
            (game.alienwave == play::final_wave && game.ammuslaskuri > 700))
            throw platform::ProgramStopped{};
        player.decide();
        VirtualMachine::delay(nanoseconds);
    }

    Player player;
    PlayWatch watch;
    int frames = 0;
};

}  // namespace

Outcome play_wave(std::int32_t code, std::int8_t difficulty, unsigned seed, const std::string& data,
                  const std::string& recordings, const PlayWatch& watch,
                  std::int32_t recording_speed) {
    const std::int32_t speed = recordings.empty() ? 1 : recording_speed;
    platform::VirtualSetup setup;
    setup.machine.data_directory = data;
    setup.machine.current_directory = "/nonexistent";  // no player files: nothing is written
    setup.clock_start = seed;  // the wave's random numbers are seeded from the clock
    platform::Recording beginning = recording_start(platform::RecordedMachine::virtual_machine,
                                                    seed, setup.machine.current_directory, data);
    beginning.program = one_wave_program(code, difficulty, speed);
    platform::Recorder recorder(std::move(beginning), game_state_digests());
    PlaytestMachine machine(std::move(setup));
    machine.watch = watch;
    if (!recordings.empty()) machine.attach_tap(&recorder);
    game = GameState{};
    Outcome outcome;
    machine.run([&] { play_one_wave(code, difficulty, speed); });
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

}  // namespace playtest
