#pragma once
// The key table: the game's own keyboard interrupt handler keeps one flag a scan code, 1 while
// the key is down.

#include <cstdint>

// The interrupt routine: one call a byte from the keyboard controller.
void keyhandler();
// Clears the table and installs the handler: 1 when it installed it, 0 when it already was.
std::int32_t setkeyhandler();
// Puts the system's handler back: 1 when it did, 0 when ours was not installed.
std::int32_t resetkeyhandler();

// Whether a key is down now. Every read of the key table goes through here, so the keyboard
// interrupts that are due run first.
bool key_down(int scan_code);
