/*
 * Carries out the program's run-time calls on whatever `machine()` returns, looked up afresh in
 * each call, so nothing is kept here between calls. Port traffic splits between the keyboard and
 * the speaker, and tones go out through the same port functions as the program's own writes.
 * Speaker, mode, console and exit calls act first and then report to the machine. Waiting for a
 * key goes through poll points, which let the machine move on.
 */
#include "platform/runtime.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/machine.h"

namespace platform {

namespace {
constexpr std::uint16_t keyboard_data_port = 0x60;
constexpr std::uint16_t interrupt_controller_port = 0x20;
constexpr std::uint8_t end_of_interrupt = 0x20;
constexpr std::uint32_t video_memory = 0xA0000;
constexpr std::int32_t divisor_dividend = 1193046;
}  // namespace

std::uint8_t inportb(std::uint16_t port) {
    Machine& m = machine();
    if (port == keyboard_data_port) return m.keyboard.data_port();
    return m.speaker.read_port(port);
}

// A write to the interrupt controller reaches the keyboard only as an end of interrupt; other
// values sent there are dropped. Whatever goes to another port is handed to the speaker and then
// noted with the machine.
void outportb(std::uint16_t port, std::uint8_t value) {
    Machine& m = machine();
    if (port == interrupt_controller_port) {
        if (value == end_of_interrupt) m.keyboard.acknowledge_interrupt();
        return;
    }
    m.speaker.write_port(port, value);
    m.note_speaker_write(port, value);
}

InterruptVector get_interrupt_vector(int number) {
    // A negative number becomes a huge index in the cast, and `at` throws for it instead of
    // reading outside the table.
    return {machine().interrupt_vectors.at(static_cast<std::size_t>(number))};
}

void set_interrupt_vector(int number, const InterruptVector& vector) {
    machine().interrupt_vectors.at(static_cast<std::size_t>(number)) = vector.routine;
}

InterruptVector wrap_interrupt_routine(InterruptRoutine routine) {
    return {routine};
}

void poll() {
    machine().poll_point();
}

void key_table_read(int scan_code) {
    machine().note_key_read(scan_code);
}

void delay_units(std::int32_t units) {
    if (units <= 0) return;
    // The constant is 64 bits wide, so the product is too: 3 units give 300000 ns, and even the
    // largest count does not overflow.
    machine().delay_point(units * delay_unit_nanoseconds);
}

void sound(std::int32_t hz) {
    if (hz == 0) {
        // Clears the two low bits, timer gate and speaker data, and writes the port's other bits
        // back as they were read.
        outportb(0x61, inportb(0x61) & ~3);
    } else {
        const std::int32_t divisor = divisor_dividend / hz;
        // 0xB6 selects channel 2, low byte then high byte, square wave, so the two writes to 0x42
        // must follow in that order. For 440 Hz the divisor is 1193046 / 440 = 2711 = 0x0A97:
        // first 0x97, then 0x0A.
        outportb(0x43, 0xB6);
        outportb(0x42, static_cast<std::uint8_t>(divisor & 0xFF));
        outportb(0x42, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
        outportb(0x61, inportb(0x61) | 3);
    }
    machine().report_tone(hz);
}

void textmode(int mode) {
    Machine& m = machine();
    const ScreenMode next = mode == 0x13 ? ScreenMode::play : ScreenMode::text;
    m.screen.set_mode(next);
    m.report_mode(next);
}

void dosmemputl(const void* source, int words, std::uint32_t address) {
    // The address test also keeps the subtraction below from wrapping round. Address 0xA0140
    // becomes offset 320, the first pixel of the second row.
    if (words <= 0 || address < video_memory) return;
    machine().screen.access().write_video_memory(address - video_memory,
                                                 static_cast<const std::uint8_t*>(source),
                                                 static_cast<std::size_t>(words) * 4);
}

void clrscr() {
    machine().screen.access().console_home();
}

void console_printf(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measuring;
    va_copy(measuring, arguments);
    // The first pass only measures, and it uses up its argument list, so it gets a copy and the
    // second pass the original. A formatting error gives a negative length and therefore an empty
    // text.
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);

    Machine& m = machine();
    {
        // The inner block ends the access, and with it the screen's lock, before the machine is
        // told: whoever listens may want to take a picture, which needs that lock.
        Screen::Access screen = m.screen.access();
        for (const char c : text) {
            if (c == '\n') screen.console_put('\r');
            screen.console_put(static_cast<std::uint8_t>(c));
        }
    }
    m.report_console(text);
}

int getkey() {
    Machine& m = machine();
    std::uint8_t make_code = 0;
    // Each failed try runs a poll point, giving the machine its chance to bring in a key; without
    // it the loop could not end.
    while (!m.keyboard.take_system_key(make_code))
        m.poll_point();
    return make_code;
}

std::time_t time() {
    return static_cast<std::time_t>(machine().read_calendar());
}

void srand(unsigned seed) {
    machine().random.seed(seed);
}

int rand() {
    return machine().random.next();
}

std::uint8_t* allocate_conventional(std::size_t bytes) {
    return machine().allocate(bytes);
}

void exit(int status) {
    // Reported before the throw, while the program's frames still stand; the exception then
    // unwinds them, so their destructors run.
    machine().report_exit(status);
    throw ProgramExit{status};
}

}  // namespace platform
