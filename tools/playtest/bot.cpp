/*
 * Plays single waves on a virtual machine with a bot at the keys, and measures how each went.
 * play_wave sets up the machine, resets the shared game state and runs play_one_wave, which calls
 * back into PlaytestMachine: each delay counts as a frame and lets the bot choose its keys, while
 * polls without a delay between them reveal a screen that waits for ENTER. A run that reaches its
 * frame limit is cut short by an exception from delay. The outcome is read from the same game
 * state afterwards, so it must be taken before the next wave resets it.
 */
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
#include "platform/runtime.h"
#include "platform/virtual/virtual_machine.h"
#include "play/peligame.h"
#include "play/wave_setup.h"
#include "playtest/bot_player.h"
#include "recording/recorder.h"
#include "shell/start_up.h"
#include "state/game_codes.h"
#include "state/game_state.h"

namespace playtest {
namespace {

constexpr int frame_limit =
    6000;  // four minutes at the usual pace: a wave not cleared by then fails

// The virtual machine with the bot at the keyboard: it plays at every frame's delay.
class PlaytestMachine : public platform::VirtualMachine {
  public:
    explicit PlaytestMachine(platform::VirtualSetup virtual_setup)
        : VirtualMachine(std::move(virtual_setup)), player(*this) {}

    void delay(std::int64_t nanoseconds) override {
        // Only the first delay finds frames at 0. Nothing here frees the watcher's buffer, which
        // must hold frame_buffer_size bytes and last as long as play draws in it.
        if (frames == 0 && watch.frame_buffer) {
            std::uint8_t* buffer = watch.frame_buffer();
            std::memcpy(buffer, game.buf, frame_buffer_size);
            game.buf = buffer;
        }
        if (watch.every_frame) watch.every_frame();
        // The count goes up before the test, so a wave that times out reports 6001 frames.
        if (++frames > frame_limit ||
            (game.alienwave == codes::final_wave && game.ammuslaskuri > codes::final_wave_frames))
            throw platform::ProgramStopped{};
        polls_since_delay_ = 0;
        // Released first, so that decide, which holds ENTER on the game-over screen, makes a new
        // press of it each frame.
        player.hold(scan_code::enter, false);
        player.decide();
        VirtualMachine::delay(nanoseconds);
    }

    // A practice wave's hint waits for ENTER, as a player reads it and goes on.
    void poll() override {
        // The key goes down once, at the twelfth poll in a row, and stays down until the next
        // delay lets it go.
        if (++polls_since_delay_ == waiting_polls) player.hold(scan_code::enter, true);
        VirtualMachine::poll();
    }

    BotPlayer player;
    PlayWatch watch;
    int frames = 0;

  private:
    int polls_since_delay_ = 0;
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
    // Only a recorded wave reads the data files for the recording's digests.
    std::optional<platform::Recorder> recorder;
    if (!recordings.empty()) {
        // This needs the directory from setup, which is moved into the machine further down.
        platform::Recording beginning =
            recording_start(platform::RecordedMachine::virtual_machine, seed,
                            setup.machine.current_directory, data);
        beginning.program = one_wave_program(code, difficulty, speed);
        recorder.emplace(std::move(beginning), game_state_digests());
    }
    PlaytestMachine machine(std::move(setup));
    machine.watch = watch;
    // The machine keeps a pointer to the recorder, which is declared earlier and so is destroyed
    // after it.
    if (recorder) machine.attach_tap(&*recorder);
    game = GameState{};
    Outcome outcome;
    machine.run([&] { play_one_wave(code, difficulty, speed); });
    if (recorder) {
        const std::string file =
            recordings + "/wave-" + std::to_string(code) + "-seed-" + std::to_string(seed) + ".kxr";
        if (!platform::save_recording(file, recorder->recording()))
            std::cerr << "playtest: cannot write " << file << "\n";
    }
    const std::int8_t start = starting_armor(difficulty, code);
    // The final wave counts as cleared by lasting long enough, whatever monta still holds.
    const bool survived_final =
        code == codes::final_wave && game.ammuslaskuri > codes::final_wave_frames && game.enu >= 0;
    outcome.cleared = (game.monta <= 0 && game.enu >= 0) || survived_final;
    outcome.frames = machine.frames;
    // Anything below 0 counts as -1: from a start of 5, an enu of -3 gives 6 lost.
    outcome.armor_lost = start - std::max<int>(game.enu, -1);
    return outcome;
}

// 52 codes and then 10, 62 in all; 100 to 104 are left out.
std::vector<std::int32_t> all_waves() {
    std::vector<std::int32_t> codes;
    for (std::int32_t c = 48; c <= 99; ++c)
        codes.push_back(c);
    for (std::int32_t c = 105; c <= 114; ++c)
        codes.push_back(c);
    return codes;
}

}  // namespace playtest
