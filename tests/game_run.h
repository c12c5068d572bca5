#pragma once
// The whole program from its first moment in a directory of its own, with a key script.

#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "test_machine.h"

// The program in `dir` with a key script, stopped at `until` (or ended by itself), with
// screenshots at the times asked for.
struct GameRun {
    GameRun(const ScratchDirectory& dir, const std::string& keys, double until,
            const std::vector<double>& shots = {});

    // The screen at the k-th of the times asked for.
    platform::Picture shot(std::size_t k) const;

    // The time of the first trace line from `from` on that holds `text`, or -1.
    double when(const std::string& text, double from = 0) const;
    // How many trace lines from `from` on hold `text`.
    std::size_t count(const std::string& text, double from = 0) const;

    TestMachine t;
    std::optional<int> status;
    std::vector<std::string> lines;
};
