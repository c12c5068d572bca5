/*
 * Starts the simulator: answers a request for help, parses the options, finds the data directory
 * and hands over to run_simulator. Usage mistakes give status 2 and running out of memory gives 1.
 */
#include <cstdio>
#include <iostream>
#include <new>

#include "app/data_directory.h"
#include "app/simulator.h"

namespace {

int simulate(const std::vector<std::string>& arguments, const char* program) {
    // Help is looked for before parsing, so it is shown even when another argument is wrong.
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
    // Set after parsing, because the parsed options replace the whole structure.
    options.data_directory = find_data_directory(program);
    return run_simulator(options, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return simulate(std::vector<std::string>(argv + 1, argv + argc), argv[0]);
    } catch (const std::bad_alloc&) {
        std::fputs("korvanex-sim: out of memory\n", stderr);
        return 1;
    }
}
