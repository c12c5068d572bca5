#pragma once
// A replay's index, for its viewer: every wave's start and end and every game over, each at its
// game time on the replay's timeline (recording/replay_timeline.h), the keys held at each moment
// from the keyboard bytes the game took, and the replay's length. It is made by reading the
// replay through once, unseen, before it is shown.

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The waves' codes: 48 to 99 the game's 52 waves, 105 to 114 the practice course's ten.
// Their numbers as players count them, 1 to 52 and 1 to 10; 0 for any other code.
int game_wave_number(std::int32_t code);
int practice_wave_number(std::int32_t code);

// The keys held down, by their make codes (the grey keys' prefix left out, as the game's key
// table leaves it).
using HeldKeys = std::bitset<128>;

// The name of a key by its make code, as the input display shows it ("LEFT", "SPACE", "Z").
std::string key_name(int make_code);

struct ReplayIndex {
    struct Wave {
        std::int32_t code = 0;
        std::int64_t began = 0;
        // When it was cleared, lost (the game over) or left; the replay's length for the wave
        // still played at its end.
        std::int64_t ended = 0;
        bool lost = false;
    };
    struct KeysChange {
        std::int64_t time = 0;
        HeldKeys held;  // from then on
    };

    std::vector<Wave> waves;  // in the order they began
    std::vector<KeysChange> keys;
    std::int64_t length = 0;

    // While reading the replay through.
    void wave_began(std::int32_t code, std::int64_t time);
    void wave_ended(bool lost, std::int64_t time);
    void key_byte(std::uint8_t byte, std::int64_t time);
    void finish(std::int64_t time);

    // The wave played at `time`, or the last one played before it; none before the first.
    const Wave* wave_at(std::int64_t time) const;
    // The start of the first wave after `time` (nothing when none comes).
    std::optional<std::int64_t> next_wave(std::int64_t time) const;
    // The start of the wave played at `time`, once it has been played for more than a couple of
    // seconds; otherwise the start of the wave before (the replay's start when none began).
    std::int64_t last_wave(std::int64_t time) const;
    // Where a wave by its number begins the first time: the game's waves 1 to 52, or in a
    // recording of the practice course alone, its waves 1 to 10.
    std::optional<std::int64_t> wave_start(int number) const;
    // The times of the game overs.
    std::vector<std::int64_t> game_overs() const;
    HeldKeys held_at(std::int64_t time) const;

  private:
    HeldKeys held_;
};

}  // namespace platform
