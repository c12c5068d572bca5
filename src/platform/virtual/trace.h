#pragma once
// The simulator's trace: one JSON object a line, each with "t" (virtual seconds) and "ev".
//
//   {"t":0.000000,"ev":"mode","mode":"menu"}
//   {"t":1.234500,"ev":"tone","hz":1000,"freq":1000.15}
//   {"t":2.000000,"ev":"console","text":"\nGAME OVER\n"}
//   {"t":2.000000,"ev":"file","name":"speed.spa","op":"read"}
//   {"t":2.000000,"ev":"file","name":"korvanex.sav","op":"read","missing":true}
//   {"t":2.000000,"ev":"file","name":"korvanex.snd","op":"read","unreadable":"no permission to read
//   it"}
//   {"t":2.000000,"ev":"file","name":"speed.spa","op":"write","bytes":[45,45]}
//   {"t":2.000000,"ev":"file","name":"korvanex.sav","op":"write","bytes":[50],"failed":true}
//   {"t":9.000000,"ev":"exit","status":1}

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Trace {
  public:
    explicit Trace(std::ostream& out) : out_(out) {}

    void mode(std::int64_t time, std::string_view mode);
    void tone(std::int64_t time, int hz, double frequency);
    void console(std::int64_t time, std::string_view text);
    // A file that is there but was not read says why (`cause`); one not there is "missing".
    void file_read(std::int64_t time, std::string_view name, bool found, std::string_view cause);
    void file_write(std::int64_t time, std::string_view name, std::span<const std::uint8_t> bytes,
                    bool written);
    void exit(std::int64_t time, int status);

  private:
    void begin(std::int64_t time, std::string_view event);

    std::ostream& out_;
};

// One event of the trace as it is, for whoever reads it without parsing the JSON lines (tests).
struct TraceEvent {
    enum class Kind { mode, tone, console, file_read, file_write, exit };
    Kind kind = Kind::mode;
    std::int64_t time = 0;              // virtual nanoseconds
    std::string text;                   // the mode's name, the console's text, the file's name
    int hz = 0;                         // what the program asked the speaker for
    double frequency = 0;               // what the speaker sounds
    std::vector<std::uint8_t> bytes{};  // written
    bool done = true;                   // the file found, or written
    std::string cause;                  // why a file that is there was not read
    int status = 0;                     // the exit's

    double seconds() const { return static_cast<double>(time) / 1e9; }
};

std::string json_string(std::string_view text);
// Virtual nanoseconds as seconds with six decimals.
std::string seconds_text(std::int64_t nanoseconds);

}  // namespace platform
