/*
 * Plays the whole game once, inside the constructor, with the given keys, stop time and screenshot
 * times; the other methods then look things up in the screens and trace lines that run left
 * behind.
 */
#include "game_run.h"

#include "screen_checks.h"
#include "shell/outer_loop.h"

GameRun::GameRun(const ScratchDirectory& dir, const std::string& keys, double until,
                 const std::vector<double>& shots)
    : t([&] {
          platform::VirtualSetup setup = setup_with_keys(keys, until);
          setup.machine.current_directory = dir.path();
          for (const double at : shots)
              setup.screenshots.push_back({seconds(at), {}});
          return setup;
      }()) {
    status = t.run(game_main);
    lines = t.trace_lines();
}

platform::Picture GameRun::shot(std::size_t k) const {
    // k counts from 0, and at() throws when the run holds no such screenshot.
    return picture_of(t.machine.screenshots().at(k).second);
}

double GameRun::when(const std::string& text, double from) const {
    // A line exactly at `from` matches, so searching again from a returned time finds the same
    // line.
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos && time_of(line) >= from) return time_of(line);
    return -1;
}

std::size_t GameRun::count(const std::string& text, double from) const {
    std::size_t n = 0;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos && time_of(line) >= from) ++n;
    return n;
}
