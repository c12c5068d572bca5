#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_directory.h"
#include "app/player_settings.h"
#include "app/real_game.h"

int main(int argc, char** argv) {
    const std::filesystem::path kept = settings_path();
    PlayerSettings settings = load_settings(kept);
    const CommandLine command =
        parse_command_line(std::vector<std::string>(argv + 1, argv + argc), settings);
    if (!command.error.empty()) {
        std::cerr << "korvanex: " << command.error << "\nTry 'korvanex --help'.\n";
        return 2;
    }
    if (command.help) {
        std::cout << usage_text();
        return 0;
    }
    if (command.version) {
        std::cout << "korvanex " << KORVANEX_VERSION << "\n";
        return 0;
    }
    if (command.settings_changed && !save_settings(kept, settings))
        std::cerr << "korvanex: could not keep the options in " << kept.string() << "\n";

    RealGameOptions options;
    options.data_directory = find_data_directory(argv[0]);
    options.display = {settings.width, settings.height, settings.fullscreen, settings.integer};
    options.volume = settings.volume;
    return run_real_game(options);
}
