#pragma once
// The run-time library the game calls: ports, interrupt vectors, the speaker, video mode and
// video memory, the console, the clock, random numbers, memory and exit. Each call goes to the
// machine the program runs on.

#include <cstdint>
#include <ctime>

#include "platform/keyboard_controller.h"

namespace platform {

std::uint8_t inportb(std::uint16_t port);
void outportb(std::uint16_t port, std::uint8_t value);

// An interrupt vector as the program saves and sets it.
struct InterruptVector {
    InterruptRoutine routine = nullptr;
};
InterruptVector get_interrupt_vector(int number);
void set_interrupt_vector(int number, const InterruptVector& vector);
// Makes an ordinary routine callable as an interrupt handler.
InterruptVector wrap_interrupt_routine(InterruptRoutine routine);

// Every read of the key table starts here: pending keyboard interrupts run, the clock moves.
void poll();
// And ends here, naming the entry read.
void key_table_read(int scan_code);
// The length of the game's delay unit: 100 microseconds.
inline constexpr std::int64_t delay_unit_nanoseconds = 100'000;
// Busy-waits the given number of delay units; nothing for 0 or less.
void delay_units(std::int32_t units);

// The speaker's tone: 0 silences it, anything else programs timer channel 2 with the divisor
// 1193046 / hz and opens the gate.
void sound(std::int32_t hz);

// BIOS video mode 0x13 (the play screen); any other value returns to text mode.
void textmode(int mode);
// Copies 4-byte words to video memory at a physical address (the screen begins at 0xA0000).
void dosmemputl(const void* source, int words, std::uint32_t address);

// The console: clrscr homes the cursor; console_printf writes formatted text, each "\n" as a
// carriage return and a line feed.
void clrscr();
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Waits for one key through the system's keyboard service and returns its make code.
int getkey();

std::time_t time();
void srand(unsigned seed);
int rand();

// Memory below one megabyte; nullptr when there is not enough.
std::uint8_t* allocate_conventional(std::size_t bytes);

[[noreturn]] void exit(int status);

}  // namespace platform
