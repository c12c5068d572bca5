#include <cstdio>
#include <iostream>
#include <new>

#include "app/data_directory.h"
#include "app/korvanex_recording.h"
#include "app/real_game.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    RecordingChoice recording;
    try {
        recording = take_recording_options(arguments);
        if (!arguments.empty()) throw RecordingUsageError("unknown option " + arguments.front());
    } catch (const RecordingUsageError& error) {
        std::cerr << "korvanex: " << error.what() << "\nusage: korvanex " << recording_usage
                  << "\n";
        return 2;
    }
    try {
        RealGameOptions options;
        options.data_directory = find_data_directory(argv[0]);
        return run_recorded_real_game(options, recording, std::cerr);
    } catch (const std::bad_alloc&) {
        std::fputs("korvanex: out of memory\n", stderr);
        return 1;
    }
}
