#pragma once
// SDL numbers its scancodes by the USB usages that the key map is written in.

#include <SDL_scancode.h>

#include "platform/host/keyboard_map.h"

namespace platform {

inline KeyUsage key_usage(SDL_Scancode key) {
    return key < 0 ? KeyUsage{0} : static_cast<KeyUsage>(key);
}

}  // namespace platform
