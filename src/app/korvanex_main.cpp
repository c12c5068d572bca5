/*
 * Takes a run from its arguments to its exit status. The recording options come out of the
 * arguments first, then the kept settings are loaded and the remaining options laid over them.
 * Once the game's folder is settled, the game runs, recorded or replayed, and the window's last
 * state is kept for the next run. A faulty command line ends with status 2 before any setting is
 * written.
 */
#include <cstdio>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_directory.h"
#include "app/game_folder.h"
#include "app/korvanex_recording.h"
#include "app/player_settings.h"
#include "app/real_game.h"
#include "platform/atomic_file.h"
#include "platform/sdl/screenshot.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    RecordingChoice recording;
    try {
        // Has to come before parse_command_line, which gets only the arguments this leaves.
        recording = take_recording_options(arguments);
    } catch (const RecordingUsageError& error) {
        std::cerr << "korvanex: " << error.what() << "\nusage: korvanex " << recording_usage
                  << "\nTry 'korvanex --help'.\n";
        return 2;
    }
    const std::filesystem::path kept = settings_path();
    // What a write of the options cut short left behind.
    if (!kept.empty()) platform::remove_stale_temporaries(kept.parent_path(), kept.filename());
    SettingsFile file = load_settings(kept);
    // The options go into a copy, so that the loaded values are still there to compare with the
    // window's last state.
    PlayerSettings settings = file.settings;
    const CommandLine command = parse_command_line(arguments, settings);
    if (!command.error.empty()) {
        std::cerr << "korvanex: " << command.error << "\nTry 'korvanex --help'.\n";
        return 2;
    }
    if (command.help) {
        std::cout << usage_text() << "\nRecordings: korvanex " << recording_usage << "\n"
                  << recording_help;
        return 0;
    }
    if (command.version) {
        std::cout << "korvanex " << KORVANEX_VERSION << "\n";
        return 0;
    }
    // Comes after the returns for help and version, so asking for either keeps no option given
    // beside it.
    if (command.settings_changed) keep_settings(kept, file, settings, std::cerr);

    const GameFolder folder = open_game_folder(command.folder);
    if (!folder.warning.empty()) std::cerr << "korvanex: " << folder.warning << "\n";
    // 2, as for a usage error, when the folder of --dir was refused; 1 when the default one could
    // not be made.
    if (folder.path.empty()) return command.folder ? 2 : 1;
    // What a kill during a screenshot left, cleared at the start as the other temporaries are.
    platform::remove_unfinished_screenshots(platform::screenshot_directory(folder.path));

    try {
        RealGameOptions options;
        options.data_directory = find_data_directory(argv[0]);
        options.current_directory = folder.path;
        options.display = {settings.width, settings.height, settings.fullscreen, settings.integer};
        options.volume = settings.volume;
        options.auto_pause = settings.auto_pause;
        // The window as the player leaves it is where the next run starts; the options of
        // this run's command line are kept already.
        std::optional<platform::DisplaySettings> left;
        // Stays empty unless the run fills it in, and then nothing is compared or kept below.
        options.last_window = &left;
        const int status = run_recorded_real_game(options, recording, std::cerr);
        if (left && (left->width != file.settings.width || left->height != file.settings.height ||
                     left->fullscreen != file.settings.fullscreen)) {
            // Only the window's three values are replaced; the rest of `settings` is written with
            // this run's options still in it.
            settings.width = left->width;
            settings.height = left->height;
            settings.fullscreen = left->fullscreen;
            keep_settings(kept, file, settings, std::cerr);
        }
        return status;
    } catch (const std::bad_alloc&) {
        std::fputs("korvanex: out of memory\n", stderr);
        return 1;
    }
}
