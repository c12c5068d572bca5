#pragma once
// The speed screen: sets the delay units of a play frame.

#include <cstdint>

std::int32_t saada_nopeus();
