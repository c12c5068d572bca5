#pragma once
// The PC speaker: channel 2 of the interval timer (control port 0x43, count port 0x42) and
// the speaker gate (port 0x61: bit 0 gates the channel, bit 1 connects it to the speaker).

#include <cstdint>

namespace platform {

class Speaker {
  public:
    static constexpr int timer_hz = 1193182;

    void write_port(std::uint16_t port, std::uint8_t value);
    std::uint8_t read_port(std::uint16_t port) const;

    // The frequency the speaker sounds now, 0 while it is silent.
    double frequency() const;
    // The count loaded into channel 2; 0 stands for 65536.
    std::uint16_t count() const { return count_; }

  private:
    std::uint8_t gate_ = 0;  // port 0x61
    std::uint16_t count_ = 0;
    bool count_loaded_ = false;
    bool next_byte_high_ = false;
    std::uint8_t low_byte_ = 0;
};

}  // namespace platform
