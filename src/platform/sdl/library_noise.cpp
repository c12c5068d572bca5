#include "platform/sdl/library_noise.h"

#include <dlfcn.h>

#include <cstdarg>

namespace platform {

namespace {

// The handlers as the libraries declare them: ALSA's error handler (snd_lib_error_set_handler)
// and the Wayland client's log (wl_log_set_handler_client).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using WaylandLogHandler = void (*)(const char* format, va_list arguments);

void say_nothing_of_alsa(const char*, int, const char*, int, const char*, ...) {}
void say_nothing_of_wayland(const char*, va_list) {}

// The library's function `name`, from a copy of it that stays loaded (SDL loads the same copy
// later); nothing when it is not installed.
void* function_of(const char* library, const char* name) {
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    return handle ? ::dlsym(handle, name) : nullptr;
}

}  // namespace

void quiet_library_noise() {
    static const bool done = [] {
        if (void* set = function_of("libasound.so.2", "snd_lib_error_set_handler"))
            reinterpret_cast<int (*)(AlsaErrorHandler)>(set)(say_nothing_of_alsa);
        if (void* set = function_of("libwayland-client.so.0", "wl_log_set_handler_client"))
            reinterpret_cast<void (*)(WaylandLogHandler)>(set)(say_nothing_of_wayland);
        return true;
    }();
    (void)done;
}

}  // namespace platform
