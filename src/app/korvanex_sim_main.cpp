#include <iostream>

#include "app/data_directory.h"
#include "app/simulator.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& argument : arguments)
        if (argument == "--help" || argument == "-h") {
            std::cout << simulator_usage;
            return 0;
        }
    SimulatorOptions options;
    try {
        options = parse_simulator_options(arguments);
    } catch (const UsageError& error) {
        std::cerr << "korvanex-sim: " << error.what() << "\n" << simulator_usage;
        return 2;
    }
    options.data_directory = find_data_directory(argv[0]);
    return run_simulator(options, std::cerr);
}
