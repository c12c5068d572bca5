#pragma once
// What a window on the processor shows of the screen, worked out afresh for a test to compare.

#include <cstdint>
#include <vector>

#include "platform/screen.h"

// The processor's crisp scaling of a picture into a window of `width` x `height`, between black
// bars, each pixel 0xRRGGBB; `integer` takes the whole multiples nearest to four by three.
std::vector<std::uint32_t> crisp_window(const platform::Picture& picture, int width, int height,
                                        bool integer = false);
