#pragma once
// The keyboard controller and the system's own keyboard service.
//
// Bytes from the keyboard wait in the controller until the program reaches a poll point;
// then one of them (at the end of a delay, each one) is latched into the data port (0x60) and
// the routine in interrupt vector 9 runs once for it. Before the game installs its handler, and
// after it restores the old one, that routine is the system's: it keeps make codes in a small key
// buffer for `getkey`.

#include <cstdint>
#include <deque>
#include <mutex>

namespace platform {

using InterruptRoutine = void (*)();

class KeyboardController {
  public:
    // The hardware side: a byte sent by the keyboard. Safe to call from another thread.
    void receive(std::uint8_t byte);
    bool has_pending() const;
    // Takes the oldest waiting byte into the data port; false when none waits.
    bool latch_next();

    std::uint8_t data_port() const { return data_port_; }
    void acknowledge_interrupt() { ++interrupts_acknowledged_; }
    std::uint64_t interrupts_acknowledged() const { return interrupts_acknowledged_; }

    // The system's key buffer, filled by its own handler.
    void buffer_system_key(std::uint8_t make_code) { system_keys_.push_back(make_code); }
    bool take_system_key(std::uint8_t& make_code);

    // As when the PC is switched on: nothing waiting, nothing latched, the key buffer empty.
    void reset();

  private:
    mutable std::mutex pending_lock_;
    std::deque<std::uint8_t> pending_;
    std::uint8_t data_port_ = 0;
    std::uint64_t interrupts_acknowledged_ = 0;
    std::deque<std::uint8_t> system_keys_;
};

}  // namespace platform
