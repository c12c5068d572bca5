#pragma once
// A place in a recorded game, as a player names it: a time since the run began (`330`, `5:30`,
// `1:02:03.5`) or the start of one of the game's 52 waves (`wave:30`, counted as the summary's
// furthest wave counts them: wave 1 is code 48). Where a wave begins is for the replay to find.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct ReplayPosition {
    std::optional<double> seconds;
    std::optional<int> wave;
};

// The position `text` names; or nothing, with the reason in `error` as what an option takes
// ("takes a wave from 1 to 52, not 'wave:53'"), for the caller to put the option's name before.
std::optional<ReplayPosition> parse_replay_position(std::string_view text, std::string& error);

}  // namespace platform
