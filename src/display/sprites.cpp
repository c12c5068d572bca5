#include "display/sprites.h"

// Stand-in until the sprite loader is built: nothing is loaded.
void sprite_read(const char* /*file_name*/, std::int32_t /*slot*/) {}
