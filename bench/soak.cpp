// The soak: the playtesting bot plays every wave at every difficulty, seed after seed, until at
// least a million frames have been played (or the number given), and after every frame checks
// that each ring index, slot, coordinate, timer and counter of play is within its range and
// that nothing was written outside the frame buffer. Prints the frames played, their rate, and
// every broken rule with its wave, difficulty and seed; the status is 1 if any rule broke.
//
//   soak [FRAMES]

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "play/play_rules.h"
#include "play/wave_setup.h"
#include "playtest/bot.h"
#include "state/game_codes.h"
#include "state/game_state.h"

namespace {

constexpr std::size_t frame_bytes = 64000, guard_bytes = 4096;
constexpr std::int32_t shot_ring = 95, missile_ring_last = 95;

std::uint8_t guard_byte(std::size_t i) {
    return static_cast<std::uint8_t>(i * 37 + 11);
}

// The frame buffer with guard bytes on both sides, which play must never change.
class GuardedFrame {
  public:
    GuardedFrame() : bytes_(frame_bytes + 2 * guard_bytes) {}

    std::uint8_t* reset() {
        for (std::size_t i = 0; i < bytes_.size(); ++i)
            bytes_[i] = guard_byte(i);
        return bytes_.data() + guard_bytes;
    }
    bool guards_intact() const {
        for (std::size_t i = 0; i < guard_bytes; ++i) {
            const std::size_t after = guard_bytes + frame_bytes + i;
            if (bytes_[i] != guard_byte(i) || bytes_[after] != guard_byte(after)) return false;
        }
        return true;
    }

  private:
    std::vector<std::uint8_t> bytes_;
};

bool within(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

// The first rule of play the game breaks now, or nullptr.
const char* broken_rule(const GuardedFrame& frame, std::int8_t start_armor) {
    if (!frame.guards_intact()) return "a write outside the frame buffer";
    if (!within(game.ammuslaskuri_al, 0, shot_ring - 1)) return "the alien shots' ring index";
    const bool final_wave = game.alienwave == codes::final_wave;
    if (!within(game.ammuslaskuri, 0, final_wave ? 6000 : missile_ring_last))
        return final_wave ? "the final wave's frame count" : "the missiles' ring index";
    if (!within(game.x, 15 - 6, 274 + 6)) return "the ship's column";
    if (!within(game.enu, -static_cast<int>(play::slots), start_armor)) return "the armor";
    // The game-over screen empties this count in the middle of a frame, and explosions under
    // way count on below 0 in the rest of it; play ends at the next frame either way.
    if (!within(game.monta, -play::aliens, play::aliens)) return "the aliens still exploding";
    if (!within(game.n, 0, 30)) return "the stars' loop index";
    for (std::size_t i = 0; i < game.ammusx.size(); ++i) {
        if (game.ammusx[i] != codes::free_slot &&
            (!within(game.ammusx[i], 15 - 6 + 15, 274 + 6 + 15) ||
             !within(game.ammusy[i], 19 - 3, play::ship_row)))
            return "a missile's place";
        if (game.ammusx_al[i] != codes::free_slot &&
            (!within(game.ammusx_al[i], 0, 319) || !within(game.ammusy_al[i], 0, 185) ||
             i >= static_cast<std::size_t>(shot_ring)))
            return "an alien shot's place or slot";
        const std::int32_t colour = game.ammustype[i];
        if (colour != 0 && colour != 10 && colour != 12 && colour != 13 && colour != 14)
            return "an alien shot's colour";
    }
    for (std::size_t j = 0; j < play::aliens; ++j) {
        const std::int32_t kind = game.alientype[j];
        if (kind != codes::destroyed && !within(kind, 2, 7)) return "an alien's kind";
        if (kind != codes::destroyed &&
            (!within(game.alienx[j], 0, 319) || !within(game.alieny[j], 10, 171)))
            return "an alien's place";
        if (game.aliensuunta[j] != codes::moving_left && game.aliensuunta[j] != codes::moving_right)
            return "an alien's direction";
        const Explosion& e = game.posahdus[j];
        if (e.timer != 10 && !within(e.timer, 0, 8)) return "an explosion's timer";
        if (!within(game.am_effect[j].life, 0, 8)) return "a spark's life";
    }
    for (const Star& star : game.bgstars)
        if (!within(star.x, 10, 309) || !within(star.y, 10, 188) ||
            (star.colour != 7 && star.colour != 15))
            return "a star";
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const long long wanted = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
    GuardedFrame frame;
    long long frames = 0, broken = 0;
    int rounds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned seed = 1; frames < wanted; ++seed, ++rounds)
        for (std::int8_t difficulty = 0; difficulty <= 4; ++difficulty)
            for (const std::int32_t code : playtest::all_waves()) {
                const std::int8_t armor = starting_armor(difficulty, code);
                bool reported = false;
                playtest::PlayWatch watch;
                watch.frame_buffer = [&] { return frame.reset(); };
                watch.every_frame = [&] {
                    ++frames;
                    const char* rule = broken_rule(frame, armor);
                    if (!rule) return;
                    ++broken;
                    if (!reported)
                        std::printf("broken: %s (wave %d, difficulty %d, seed %u)\n", rule, code,
                                    difficulty, seed);
                    reported = true;
                };
                playtest::play_wave(code, difficulty, seed, KORVANEX_SOURCE_DATA_DIR, {}, watch);
            }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%lld frames in %d rounds of every wave at every difficulty: %.1f s, %.0f frames/s; "
        "%lld frames broke a rule\n",
        frames, rounds, seconds, static_cast<double>(frames) / seconds, broken);
    return broken == 0 ? 0 : 1;
}
