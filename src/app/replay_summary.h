#pragma once
// What a replayed game achieved, watched from the game's state at every poll point as the
// replay reaches it: the waves played and how each ended, the victory, the practice course,
// the F3 loads and the F5 speeds. It sits between the machine and the replay, which it passes
// every call on to; `json` writes it all as one JSON object, what the replay proved apart from
// what the recording only claims.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/run_tap.h"
#include "platform/screen.h"
#include "recording/recording.h"

class ReplaySummary : public platform::TapInFront {
  public:
    enum class Outcome : std::uint8_t { cleared, lost, left };
    struct Wave {
        std::int32_t code = 0;
        Outcome outcome = Outcome::left;
        std::int64_t began = 0;  // the machine's time at its set-up, nanoseconds
    };
    // The settings a wave began with.
    struct Settings {
        std::int32_t effects = 0, difficulty = 0, music = 0, bonus = 0, speed = 0;
    };

    // Where the replay itself came to.
    struct Reached {
        std::uint64_t frames = 0;
        std::uint64_t delay_units = 0;   // the game's time: its delays
        std::optional<int> exit_status;  // when the game ended itself (EXIT), with what
        std::uint64_t checkpoints_compared = 0;
        bool exact = false;  // at the recording's end, every checkpoint equal
    };

    explicit ReplaySummary(platform::RunTap* inner) : TapInFront(inner) {}

    // What the summary holds, as one JSON object on one line: under "proved" what this replay
    // saw and reached, under "claimed" what only the recording says (who made it, on what).
    std::string json(const platform::Recording& recording, const Reached& reached) const;

    const std::vector<Wave>& waves() const { return waves_; }

    // Watches the game at every poll point it sees. Points passed over are rounds of a loop
    // that repeat themselves exactly: the state at their end is the state at their beginning,
    // which was watched.
    std::int64_t before_point(platform::Machine& machine, platform::PointKind kind,
                              std::int64_t nanoseconds) override;
    void ended(platform::Machine& machine, std::optional<int> status) override;

  protected:
    // For one who watches the waves as they come (the replay's index).
    virtual void on_wave_began(const Wave& /*wave*/) {}
    virtual void on_wave_ended(const Wave& /*wave*/) {}

  private:
    void watch(const platform::Machine& machine);
    void wave_ended(Outcome outcome);

    std::vector<Wave> waves_;
    bool was_playing_ = false;
    bool in_wave_ = false;
    std::optional<Settings> start_;
    Settings last_;
    bool in_speed_screen_ = false;
    std::vector<std::int32_t> speeds_;  // set with F5
    std::vector<std::int32_t> loads_;   // the waves F3 loaded
    bool loading_ = false;              // F3 left a wave; the next one is the loaded
    bool won_ = false;
    bool practice_completed_ = false;
};
