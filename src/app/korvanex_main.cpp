#include <cstdio>
#include <new>

#include "app/data_directory.h"
#include "app/real_game.h"

int main(int /*argc*/, char** argv) {
    try {
        RealGameOptions options;
        options.data_directory = find_data_directory(argv[0]);
        return run_real_game(options);
    } catch (const std::bad_alloc&) {
        std::fputs("korvanex: out of memory\n", stderr);
        return 1;
    }
}
