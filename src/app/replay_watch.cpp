#include "app/replay_watch.h"

#include <cmath>
#include <limits>

#include "app/recorded_game.h"
#include "app/replay_summary.h"
#include "platform/machine.h"
#include "recording/replay_seeker.h"
#include "recording/replay_viewer.h"
#include "state/game_state.h"

namespace {

// The ended replay looks for a seek this often.
constexpr std::int64_t ended_look_interval = 20'000'000;

// Reads the replay's waves, game overs and keys into its index as the run passes them, each at
// its time on the replay's timeline.
class IndexReading : public ReplaySummary {
  public:
    IndexReading(platform::ReplaySeeker& seeker, platform::ReplayIndex& index)
        : ReplaySummary(&seeker), seeker_(seeker), index_(index) {}

    void key_delivered(platform::Machine& machine, std::uint8_t byte) override {
        index_.key_byte(byte, seeker_.timeline().now());
        ReplaySummary::key_delivered(machine, byte);
    }

  protected:
    void on_wave_began(const Wave& wave) override {
        index_.wave_began(wave.code, seeker_.timeline().now());
    }
    void on_wave_ended(const Wave& wave) override {
        index_.wave_ended(wave.outcome == Outcome::lost, seeker_.timeline().now());
    }

  private:
    platform::ReplaySeeker& seeker_;
    platform::ReplayIndex& index_;
};

}  // namespace

ReplayWatch::ReplayWatch(const platform::Recording& recording, std::function<void()> program,
                         const platform::ReplayDirectory& directory,
                         platform::ReplayControls& controls)
    : recording_(recording),
      program_(std::move(program)),
      directory_(directory),
      controls_(controls) {}

std::optional<std::int64_t> ReplayWatch::run_once(std::int64_t target, bool reading_through) {
    platform::Machine& machine = platform::machine();
    // Unseen from its start until it arrives at the target.
    machine.set_presence(platform::Presence::unseen);
    if (runs_++ > 0) {
        machine.power_on();
        directory_.restore(recording_.state_files);
    }
    game = GameState{};
    controls_.ended.store(false);
    // Read through on controls of its own: the viewer's pause and seeks wait for the index.
    platform::ReplayControls reading_controls;
    platform::ReplayControls& controls = reading_through ? reading_controls : controls_;
    platform::Replayer replayer(recording_, game_state_digests(), &controls);
    platform::ReplaySeeker seeker(replayer, controls, target);
    IndexReading reading(seeker, index_);
    machine.attach_tap(reading_through ? static_cast<platform::RunTap*>(&reading) : &seeker);
    machine.run(program_);
    machine.attach_tap(nullptr);
    if (reading_through) index_.finish(seeker.timeline().now());
    // Read through, the replay says how it went; shown again, it goes the same way, unless
    // the program's start again missed something.
    if (reading_through || (replayer.outcome() == platform::Replayer::Outcome::out_of_step &&
                            outcome_ != platform::Replayer::Outcome::out_of_step)) {
        outcome_ = replayer.outcome();
        message_ = replayer.message();
        controls_.out_of_step.store(outcome_ == platform::Replayer::Outcome::out_of_step);
    }
    if (!seeker.restart_at()) controls_.position.store(seeker.timeline().now());
    return seeker.restart_at();
}

std::int64_t ReplayWatch::start_time() {
    if (!start_) return 0;
    // A replay out of step was read through only as far as it went in step: the recording may
    // go on well past that.
    const std::string out_of_step =
        outcome_ == platform::Replayer::Outcome::out_of_step
            ? "the replay goes out of step at " + platform::replay_time_text(index_.length, true)
            : "";
    if (start_->wave) {
        if (const auto began = index_.wave_start(*start_->wave)) return *began;
        const std::string wave = "wave " + std::to_string(*start_->wave);
        start_note_ = (out_of_step.empty() ? "the recorded game never reaches " + wave
                                           : out_of_step + ", before " + wave) +
                      ": it is shown from its start";
        return 0;
    }
    const auto time = static_cast<std::int64_t>(std::llround(*start_->seconds * 1e9));
    if (time <= index_.length) return time;
    start_note_ = out_of_step.empty()
                      ? "the recording ends at " + platform::replay_time_text(index_.length, true) +
                            ": it is shown from its end"
                      : out_of_step + ": it is shown from there";
    return index_.length;
}

void ReplayWatch::run() {
    platform::Machine& machine = platform::machine();
    controls_.seeking.store(true);
    run_once(std::numeric_limits<std::int64_t>::max(), true);
    controls_.index.store(&index_);
    std::int64_t target = start_time();
    if (!start_note_.empty() && why_not_) why_not_(start_note_);
    // A seek the viewer asked for meanwhile goes before where the replay was to start.
    if (const std::int64_t asked = controls_.seek_to.exchange(-1); asked >= 0) target = asked;
    for (;;) {
        if (const auto back = run_once(target, false)) {
            target = *back;
            continue;
        }
        // The end, or where the replay went out of step: the last screen stays.
        controls_.seeking.store(false);
        controls_.ended.store(true);
        machine.set_presence(platform::Presence::seen);
        while (controls_.seek_to.load() < 0)
            machine.delay(ended_look_interval);
        target = controls_.seek_to.exchange(-1);
    }
}
