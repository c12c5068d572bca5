/*
 * Writes each event of a run as one JSON line with its virtual time. Each event method has begin
 * open the object with the time and event name, adds its own fields, then closes the brace and
 * ends the line, so begin alone leaves the output incomplete. Text that may hold arbitrary bytes
 * goes through json_string; event and mode names go out as they are, so they must need no
 * escaping.
 */
#include "platform/virtual/trace.h"

#include <cstdio>

namespace platform {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7F) {
                    // Bytes of the PC's character set, each as the code point of its value.
                    char escaped[8];
                    // Six characters and the closing zero, which fit in the eight bytes.
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// The rest below a microsecond is dropped, not rounded: 1234567890 becomes 1.234567.
std::string seconds_text(std::int64_t nanoseconds) {
    const std::int64_t microseconds = nanoseconds / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(microseconds / 1000000),
                  static_cast<long long>(microseconds % 1000000));
    return text;
}

void Trace::begin(std::int64_t time, std::string_view event) {
    out_ << "{\"t\":" << seconds_text(time) << ",\"ev\":\"" << event << '"';
}

void Trace::mode(std::int64_t time, std::string_view mode) {
    begin(time, "mode");
    out_ << ",\"mode\":\"" << mode << "\"}\n";
}

void Trace::tone(std::int64_t time, int hz, double frequency) {
    begin(time, "tone");
    char heard[32];
    std::snprintf(heard, sizeof heard, "%.3f", frequency);
    // Silence is a bare 0; a sounding tone has three decimals.
    out_ << ",\"hz\":" << hz << ",\"freq\":" << (frequency == 0 ? "0" : heard) << "}\n";
}

void Trace::console(std::int64_t time, std::string_view text) {
    begin(time, "console");
    out_ << ",\"text\":" << json_string(text) << "}\n";
}

void Trace::file_read(std::int64_t time, std::string_view name, bool found,
                      std::string_view cause) {
    begin(time, "file");
    out_ << ",\"name\":" << json_string(name) << ",\"op\":\"read\"";
    // An empty cause is what tells a file that is not there from one that could not be read; a
    // file that was found gets neither field.
    if (!found && cause.empty()) out_ << ",\"missing\":true";
    if (!found && !cause.empty()) out_ << ",\"unreadable\":" << json_string(cause);
    out_ << "}\n";
}

void Trace::file_write(std::int64_t time, std::string_view name,
                       std::span<const std::uint8_t> bytes, bool written) {
    begin(time, "file");
    out_ << ",\"name\":" << json_string(name) << ",\"op\":\"write\",\"bytes\":[";
    // The cast makes each byte a number; streamed as it is, a byte would come out as a character.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out_ << (i ? "," : "") << int(bytes[i]);
    out_ << ']';
    if (!written) out_ << ",\"failed\":true";
    out_ << "}\n";
}

void Trace::exit(std::int64_t time, int status) {
    begin(time, "exit");
    out_ << ",\"status\":" << status << "}\n";
    // The exit event pushes out everything the stream still buffers.
    out_.flush();
}

}  // namespace platform
