#include "input/speed_screen.h"

// Stand-in until the speed screen is built: the value the automatic detection gives on the
// machine's clock.
std::int32_t saada_nopeus() {
    return 400;
}
