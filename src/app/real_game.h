#pragma once
// korvanex: the game in a window, with its keyboard, a gamepad and its PC speaker.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/host/viewer_commands.h"
#include "platform/run_tap.h"
#include "platform/sdl/display.h"
#include "platform/sdl/window_margin.h"

struct RealGameOptions {
    std::filesystem::path data_directory;
    platform::DisplaySettings display;
    int volume = 100;  // per cent
    // ESC for the player who leaves the window during play (korvanex turns it on unless the
    // player said otherwise; for a test it stays off unless it asks).
    bool auto_pause = false;
    // Where to put the window's size out of fullscreen and its mode as the run ends.
    std::optional<platform::DisplaySettings>* last_window = nullptr;
    // Where the game keeps its state files, and its screenshots when the desktop has no
    // pictures folder.
    std::filesystem::path current_directory = ".";
    // Where those screenshots go instead, when set: a replay plays in a folder of its own that
    // goes with it, so its screenshots go to the player's.
    std::filesystem::path screenshot_folder;
    // Told of the run's every poll point, key and clock reading: a recording or a replay.
    platform::RunTap* tap = nullptr;
    // When set, a replay is watched: the keyboard and the pads are the viewer's, each press
    // comes here as its command and none reaches the game (F11, Alt+Enter and F12 do what they
    // do in play); false ends the run.
    std::function<bool(platform::ViewerCommand)> viewer;
    // When set, what the strip below the picture shows; looked at a few times a second.
    std::function<platform::MarginContent()> margin;
    // What runs on the game's thread: the game itself, unless a test says otherwise.
    std::function<void()> program;
    // Called on the hardware's thread once the window is open, with its id.
    std::function<void(std::uint32_t window_id)> started;
    // For measuring: where to put, for every tone, how long it took from `sound` to the audio
    // callback that carried it out (nanoseconds).
    std::vector<std::int64_t>* sound_latencies = nullptr;
};

// Runs the game until it ends (its exit status) or the player closes the window or the program
// is interrupted (status 0). Status 1, with the reason on standard error, when no window opens
// (no display: unless SDL_VIDEODRIVER asks for one, SDL's invisible drivers do not count).
int run_real_game(const RealGameOptions& options);
