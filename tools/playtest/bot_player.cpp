/*
 * Chooses the keys the bot holds in a frame and sends them to the machine's keyboard as scan
 * codes. decide reads the shared game state, takes a target column from aim, and replaces it when
 * column_in_danger finds shots over the ship or over the target. The arrow keys then follow from
 * comparing target and ship. Every key goes through hold, whose held_ table remembers what is
 * down, so that only changes send bytes.
 */
#include "playtest/bot_player.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "play/play_rules.h"
#include "state/game_codes.h"
#include "state/game_state.h"

namespace playtest {

using namespace scan_code;

void BotPlayer::hold(std::uint8_t key, bool down) {
    if (held_[key] == down) return;
    held_[key] = down;
    if (key == left || key == right) machine_.keyboard.receive(0xE0);  // the grey arrows
    // A release is the press code with bit 7 set: left goes down as 0x4B and up as 0xCB.
    machine_.keyboard.receive(down ? key : static_cast<std::uint8_t>(key | 0x80));
}

void BotPlayer::let_go() {
    // The counter is an int because an 8-bit one would wrap at 255 and never end the loop.
    for (int key = 0; key < 256; ++key)
        hold(static_cast<std::uint8_t>(key), false);
}

// A shot at x 100 endangers ship positions 65 to 105, and only while its y is 111 to 185.
bool BotPlayer::column_in_danger(std::int32_t ship) const {
    for (std::size_t i = 0; i < game.ammusx_al.size(); ++i) {
        const std::int32_t sx = game.ammusx_al[i];
        if (sx == codes::free_slot || sx == 300) continue;
        const std::int32_t sy = game.ammusy_al[i];
        // Shots that reach the ship's rows within the next 18 frames, with a margin of a step.
        if (sy > 110 && sy <= 185 && ship > sx - 36 && ship < sx + 6) return true;
    }
    return false;
}

std::int32_t BotPlayer::aim() const {
    std::optional<std::int32_t> best;
    int best_cost = 1 << 30;
    for (std::size_t j = 0; j < game.alienx.size(); ++j) {
        if (game.alientype[j] == codes::destroyed) continue;
        // Where the alien will be when a missile launched now reaches it.
        const std::int32_t flight = (play::ship_row - game.alieny[j] - 19) / 3;
        // The division rounds down, so types 3 and 4 both give 4.
        const int speed = (game.alientype[j] + 5) / 2;
        const int direction = game.aliensuunta[j] == codes::moving_left    ? -1
                              : game.aliensuunta[j] == codes::moving_right ? 1
                                                                           : 0;
        // An alien at 200 moving right at speed 4 with a flight of 30 would be at 320; it is held
        // to 290, and the ship's 285 then to 280.
        const std::int32_t ahead = std::clamp(game.alienx[j] + direction * speed * flight, 10, 290);
        const std::int32_t ship = std::clamp(ahead + 10 - 15, 10, 280);
        const int cost = std::abs(ship - game.x) + flight;
        // On equal cost the alien with the lower index stays chosen.
        if (cost < best_cost) {
            best_cost = cost;
            best = ship;
        }
    }
    // With no alien left the target is the ship's own place, so it stays put.
    return best.value_or(game.x);
}

void BotPlayer::decide(std::uint8_t after_game_over) {
    if (game.enu < 0) {  // the game-over screen
        hold(after_game_over, true);
        return;
    }
    // hold sends nothing for a key already down, so without this release the next game over would
    // get no new press.
    hold(after_game_over, false);
    const bool can_fire = game.alienwave != codes::final_wave;
    hold(space, can_fire);
    hold(turbo, can_fire);
    std::int32_t target = aim();
    if (column_in_danger(game.x)) {
        // Step aside to the nearest column out of the shots' way.
        for (std::int32_t offset = 6; offset <= 270; offset += 6) {
            // Right is tried before left at each distance and so wins a tie. If no column is free,
            // the target from aim stands.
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
        // The ship's own column is clear but the target's is not, so it waits here.
        target = game.x;
    }
    // Within 2 of the target neither arrow is held: from 100, a target of 102 is near enough, and
    // 103 calls for right if 106 is clear.
    const bool go_right = target > game.x + 2 && !column_in_danger(game.x + 6);
    const bool go_left = target < game.x - 2 && !column_in_danger(game.x - 6);
    hold(right, go_right);
    hold(left, go_left && !go_right);
}

}  // namespace playtest
