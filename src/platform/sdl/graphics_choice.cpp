/*
 * Reads from the environment whether the graphics card or the processor should draw, leaving the
 * choice automatic when the variable is unset or not recognised.
 */
#include "platform/sdl/graphics_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

GraphicsChoice parse_graphics_choice(const char* value) {
    if (!value) return GraphicsChoice::automatic;
    if (std::strcmp(value, "card") == 0) return GraphicsChoice::card;
    if (std::strcmp(value, "processor") == 0) return GraphicsChoice::processor;
    return GraphicsChoice::automatic;
}

GraphicsChoice graphics_choice_from_environment() {
    const char* value = std::getenv("KORVANEX_GRAPHICS");
    const GraphicsChoice choice = parse_graphics_choice(value);
    // Unset and empty values pass silently; other unmatched text, such as "Card" with a capital,
    // is reported.
    if (choice == GraphicsChoice::automatic && value && *value)
        std::fprintf(stderr,
                     "korvanex: KORVANEX_GRAPHICS is neither card nor processor: ignored\n");
    return choice;
}

}  // namespace platform
