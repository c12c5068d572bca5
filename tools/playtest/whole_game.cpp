/*
 * Runs the game's main routine on a virtual machine whose hooks let a bot hold the keys. Each
 * delay hands the bot a turn, each poll looks for a screen that waits or for the end, and console
 * text feeds the counts in the outcome. The hooks read the global game state, which is reset
 * before the run starts.
 */
#include "playtest/whole_game.h"

#include "app/recorded_game.h"
#include "platform/virtual/virtual_machine.h"
#include "playtest/bot_player.h"
#include "recording/recorder.h"
#include "recording/recording.h"
#include "shell/outer_loop.h"
#include "state/game_state.h"

namespace playtest {
namespace {

using platform::ScreenMode;
using namespace scan_code;

class WholeGameMachine : public platform::VirtualMachine {
  public:
    explicit WholeGameMachine(platform::VirtualSetup virtual_setup)
        : VirtualMachine(std::move(virtual_setup)), player_(*this) {}

    void delay(std::int64_t nanoseconds) override {
        polls_since_delay_ = 0;
        const ScreenMode mode = screen.mode();
        // Stays set once play mode is seen, so until then the key script has the keyboard to
        // itself.
        played_ = played_ || mode == ScreenMode::play;
        if (mode == ScreenMode::play) {
            // ENTER may still be down from poll(), which pressed it to leave a waiting screen.
            player_.hold(enter, false);
            player_.decide(ctrl);
        } else if (played_ && game.enu < 0) {
            player_.decide(ctrl);  // the game over: the wave again
        } else if (played_) {
            player_.let_go();
        }
        VirtualMachine::delay(nanoseconds);
    }

    void poll() override {
        // Latched, because gamestate may reach 0 only on a later poll.
        if (played_ && screen.mode() == ScreenMode::menu) closing_ = true;
        if (closing_ && game.gamestate == 0) {
            outcome.ended = true;
            throw platform::ProgramStopped{};
        }
        // Equality rather than >= presses the key once per stretch of polls without a delay; the
        // next delay() restarts the count.
        if (played_ && ++polls_since_delay_ == waiting_polls)
            player_.hold(game.enu < 0 ? ctrl : enter, true);  // a screen that waits: go on
        VirtualMachine::poll();
    }

    WholeGameOutcome outcome;

  protected:
    void on_console(std::string_view text) override {
        // A phrase counts only when it arrives whole in one call.
        if (text.find("Aliens ahead...") != std::string_view::npos) ++outcome.waves_cleared;
        if (text.find("GAME OVER") != std::string_view::npos) ++outcome.game_overs;
        VirtualMachine::on_console(text);
    }

  private:
    BotPlayer player_;
    bool played_ = false;   // play has begun: the bot has the keyboard
    bool closing_ = false;  // a closing page: the game is won or the practice course completed
    int polls_since_delay_ = 0;
};

}  // namespace

WholeGameOutcome play_whole_game(const WholeGameOptions& options) {
    platform::VirtualSetup setup;
    setup.machine.current_directory = options.directory;
    setup.machine.data_directory = options.data;
    setup.clock_start = options.clock_start;
    setup.keys = platform::parse_key_script(options.keys);
    // Seconds to nanoseconds: the default 3600 gives 3.6e12, which needs 64 bits.
    setup.until = static_cast<std::int64_t>(options.until * 1e9);
    // Declared before the machine, so it outlives the machine it may be attached to.
    platform::Recorder recorder(
        recording_start(platform::RecordedMachine::virtual_machine, options.clock_start,
                        options.directory, options.data),
        game_state_digests());
    WholeGameMachine machine(std::move(setup));
    if (options.record) machine.attach_tap(&recorder);
    game = GameState{};
    machine.run(game_main);
    if (options.record && !platform::save_recording(*options.record, recorder.recording()))
        throw platform::RecordingError("cannot write " + options.record->string());
    machine.outcome.seconds = static_cast<double>(machine.now()) / 1e9;
    return machine.outcome;
}

}  // namespace playtest
