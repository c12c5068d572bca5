/*
 * Queues keyboard bytes under a lock, so another thread may send them, and latches them oldest
 * first into the data port; the port and the system's key buffer have no lock.
 */
#include "platform/keyboard_controller.h"

namespace platform {

void KeyboardController::receive(std::uint8_t byte) {
    std::lock_guard guard(pending_lock_);
    pending_.push_back(byte);
}

bool KeyboardController::has_pending() const {
    std::lock_guard guard(pending_lock_);
    return !pending_.empty();
}

// With nothing waiting, the port keeps the byte it last took.
bool KeyboardController::latch_next() {
    std::lock_guard guard(pending_lock_);
    if (pending_.empty()) return false;
    data_port_ = pending_.front();
    pending_.pop_front();
    return true;
}

bool KeyboardController::take_system_key(std::uint8_t& make_code) {
    if (system_keys_.empty()) return false;
    make_code = system_keys_.front();
    system_keys_.pop_front();
    return true;
}

void KeyboardController::reset() {
    {
        std::lock_guard guard(pending_lock_);
        pending_.clear();
    }
    data_port_ = 0;
    interrupts_acknowledged_ = 0;
    system_keys_.clear();
}

}  // namespace platform
