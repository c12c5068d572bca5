#pragma once
// Plays many runs at once in processes of their own: the game keeps its state in globals, so
// one process plays one run at a time. Each process takes the next run not yet taken and sends
// its outcome back over a pipe; a run's outcome does not depend on which process played it, or
// on what that process played before.

#include <cstddef>
#include <functional>
#include <string>

#include "playtest/bot.h"

namespace playtest {

// The cores this process may run on.
int available_cores();

// Plays runs 0 to count - 1 by `play`, in `jobs` processes (in this one when jobs is 1), and
// gives each outcome to `done` in this process as it comes, in no set order. Empty when every
// run was played; otherwise what went wrong.
std::string play_in_processes(std::size_t count, int jobs,
                              const std::function<Outcome(std::size_t)>& play,
                              const std::function<void(std::size_t, const Outcome&)>& done);

}  // namespace playtest
