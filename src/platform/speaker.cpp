#include "platform/speaker.h"

namespace platform {

namespace {
constexpr std::uint16_t control_port = 0x43;
constexpr std::uint16_t channel2_port = 0x42;
constexpr std::uint16_t gate_port = 0x61;
constexpr std::uint8_t channel2_select = 0x80;  // bits 7..6 of the control word = 2
}  // namespace

void Speaker::write_port(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case control_port:
            // Only channel 2 with low-then-high access is modelled; a new control word
            // starts the count over with its low byte.
            if ((value & 0xC0) == channel2_select) next_byte_high_ = false;
            break;
        case channel2_port:
            if (!next_byte_high_) {
                low_byte_ = value;
                next_byte_high_ = true;
            } else {
                count_ = static_cast<std::uint16_t>(low_byte_ | (value << 8));
                count_loaded_ = true;
                next_byte_high_ = false;
            }
            break;
        case gate_port:
            gate_ = value;
            break;
        default:
            break;
    }
}

std::uint8_t Speaker::read_port(std::uint16_t port) const {
    return port == gate_port ? gate_ : 0xFF;
}

double Speaker::frequency() const {
    if ((gate_ & 3) != 3 || !count_loaded_) return 0.0;
    return static_cast<double>(timer_hz) / (count_ == 0 ? 65536 : count_);
}

}  // namespace platform
