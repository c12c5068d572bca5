/*
 * Connects the C++ side to the page's Module.korvanex object, which the page must have set up
 * before any of these calls except now_ms(). Each JavaScript body is wrapped by a plain function
 * in platform::browser that converts types, so callers never see Emscripten's macros. Three calls
 * are asynchronous: the C++ stack is suspended until the page's promise settles, and the page can
 * call exported functions meanwhile.
 */
#include "platform/web/browser.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(double, js_calendar_start_seconds, (), {
    return Module.korvanex.calendarStart();
});
// Rounded up so that a fraction never shortens the sleep: 2.1 ms asks for 3.
EM_ASYNC_JS(void, js_sleep_ms, (double milliseconds), {
    await Module.korvanex.sleep(Math.ceil(milliseconds));
});
EM_ASYNC_JS(void, js_yield, (), {
    await Module.korvanex.yieldToPage();
});
EM_ASYNC_JS(void, js_wait_for_key, (double milliseconds), {
    await Module.korvanex.waitForKey(milliseconds);
});
EM_JS(int, js_recording, (), {
    return Module.korvanex.recording ? 1 : 0;
});
EM_JS(void, js_note_tone, (int hz), {
    Module.korvanex.tones.push(hz);
});
// The pointer arrives as a plain offset into the program's memory, hence the indexing of HEAPU8.
// The bytes are copied before returning, so the caller may reuse its buffer.
EM_JS(void, js_note_key_bytes, (const unsigned char* bytes, int count), {
    for (let i = 0; i < count; ++i) Module.korvanex.keyBytes.push(HEAPU8[bytes + i]);
});
EM_JS(void, js_note_frame_end, (), {
    Module.korvanex.frameEnds.push(performance.now());
});
// Counts travel as doubles, which JavaScript numbers are; whole numbers stay exact up to 2^53.
EM_JS(void, js_note_key_counts, (double received, double taken), {
    Module.korvanex.keyBytesReceived = received;
    Module.korvanex.keyBytesTaken = taken;
});
EM_JS(void, js_ask_to_present, (), {
    Module.korvanex.askToPresent();
});
EM_JS(double, js_sound_playing, (), {
    return Module.korvanex.sound.playing();
});
EM_JS(int, js_sound_running, (), {
    return Module.korvanex.sound.running() ? 1 : 0;
});
EM_JS(double, js_sound_lead, (), {
    return Module.korvanex.sound.lead();
});
EM_JS(void, js_speaker_change, (double at, double frequency), {
    Module.korvanex.sound.change(at, frequency);
});
EM_JS(void, js_rest_sound, (), {
    Module.korvanex.sound.rest();
});
EM_JS(void, js_wake_sound, (), {
    Module.korvanex.sound.wake();
});
// slice() copies the bytes, unlike a view, so the page can go on storing them after the program
// has reused or grown its memory. The name comes with its length because a string_view need not
// end in a zero.
EM_JS(void, js_store_file, (const char* name, int name_length, const unsigned char* bytes,
                           int count), {
    const text = new TextDecoder().decode(HEAPU8.slice(name, name + name_length));
    Module.korvanex.storeFile(text, HEAPU8.slice(bytes, bytes + count));
});
EM_JS(void, js_program_ended, (int status), {
    Module.korvanex.programEnded(status);
});
// clang-format on

}  // namespace

namespace platform::browser {

double now_ms() {
    return emscripten_get_now();
}

double calendar_start_seconds() {
    return js_calendar_start_seconds();
}

// Keys may arrive from the page before this returns, so callers must not assume that state the
// page can reach is unchanged.
void sleep_ms(double milliseconds) {
    js_sleep_ms(milliseconds);
}

void yield() {
    js_yield();
}

void wait_for_key(double milliseconds) {
    js_wait_for_key(milliseconds);
}

// JavaScript hands back 1 or 0, turned into a bool here; sound_running() does the same.
bool recording() {
    return js_recording() != 0;
}

void note_tone(int hz) {
    js_note_tone(hz);
}

void note_key_bytes(const std::uint8_t* bytes, int count) {
    js_note_key_bytes(bytes, count);
}

void note_frame_end() {
    js_note_frame_end();
}

void note_key_counts(double received, double taken) {
    js_note_key_counts(received, taken);
}

void ask_to_present() {
    js_ask_to_present();
}

double sound_playing() {
    return js_sound_playing();
}

bool sound_running() {
    return js_sound_running() != 0;
}

double sound_lead() {
    return js_sound_lead();
}

void speaker_change(double at, double frequency) {
    js_speaker_change(at, frequency);
}

void rest_sound() {
    js_rest_sound();
}

void wake_sound() {
    js_wake_sound();
}

void store_file(std::string_view name, std::span<const std::uint8_t> bytes) {
    js_store_file(name.data(), static_cast<int>(name.size()), bytes.data(),
                  static_cast<int>(bytes.size()));
}

void program_ended(int status) {
    js_program_ended(status);
}

}  // namespace platform::browser
