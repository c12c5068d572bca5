#pragma once
// The playtesting bot: plays a wave on the virtual machine through the key table, as a player
// would. It looks at what the screen shows (where the aliens and their shots are), keeps out of
// the columns that shots are falling into, and otherwise steers the ship under the alien its
// missile can reach first, with SPACE held (and Z, where the turbo is allowed).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace playtest {

struct Outcome {
    bool cleared = false;
    int frames = 0;
    int armor_lost = 0;
    bool operator==(const Outcome&) const = default;
};

// What a watcher of the play may add: a frame buffer for play to draw in from the first frame
// on (what the set-up drew is copied into it), and a look at the game at each frame's delay.
struct PlayWatch {
    std::function<std::uint8_t*()> frame_buffer;
    std::function<void()> every_frame;
};

// Plays one wave from its set-up with full armor, for up to 6000 frames (the final wave: until
// its 701 frames are survived). With `recordings` named, the run is kept there as a recording,
// wave-CODE-seed-N.kxr, played at `recording_speed` delay units a frame (400: a player's pace),
// so that it replays as a player would see it; unrecorded, a frame takes one delay unit.
Outcome play_wave(std::int32_t code, std::int8_t difficulty, unsigned seed, const std::string& data,
                  const std::string& recordings = {}, const PlayWatch& watch = {},
                  std::int32_t recording_speed = 400);

// Every wave code the game reaches: 48..99, then the practice course 105..114.
std::vector<std::int32_t> all_waves();

}  // namespace playtest
