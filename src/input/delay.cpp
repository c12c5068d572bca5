/*
 * Hands positive waits to the platform and lets zero or negative ones pass.
 */
#include "input/delay.h"

#include "platform/runtime.h"

void viive(std::int32_t units) {
    if (units <= 0) return;
    platform::delay_units(units);
}
