// The virtual machine's trace: each JSON line says what the event it stands for is.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "platform/runtime.h"
#include "test_machine.h"

namespace {

using Kind = platform::TraceEvent::Kind;

// The trace writes each byte of the PC's character set beyond ASCII as the code point of its
// value: the bytes again, from JSON's text in UTF-8.
std::string pc_bytes(const std::string& utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            bytes += static_cast<char>(lead);
        } else {
            const auto next = static_cast<unsigned char>(utf8[++i]);
            // Code points up to 0xFF take at most two bytes in UTF-8, so a single continuation
            // byte completes the character. The byte 0xB0 arrives as C2 B0: C2 masked with 1F is
            // 2, shifted left by six is 0x80, and the 0x30 from the second byte makes 0xB0 again.
            bytes += static_cast<char>(((lead & 0x1F) << 6) | (next & 0x3F));
        }
    }
    return bytes;
}

// Each line is compared with the event of the same index kept in memory. The two could still agree
// on something wrong, so the checks after the loop pin the events to what the program did.
TEST(Trace, EachJsonLineSaysWhatItsEventIs) {
    ScratchDirectory dir;
    // Only this file exists beforehand, so one of the two opens for reading succeeds and the other
    // fails.
    write_file(dir.path() / "found.dat", Bytes{1, 2});
    TestMachine t(in_directory(dir.path()));
    t.run([] {
        platform::textmode(0x13);
        platform::sound(440);
        platform::delay_units(12345);
        platform::sound(0);
        // The quotes, the backslash and the control characters must be escaped in JSON; the last
        // two bytes lie beyond ASCII and go through pc_bytes() on the way back.
        platform::console_printf("\"quoted\" \\ back\tslash\n\x01\xB0\xFF");
        platform::DosFile missing;
        missing.open_for_reading("missing.dat");
        platform::DosFile found;
        found.open_for_reading("found.dat");
        found.close();
        platform::DosFile written;
        written.open_for_writing("new \"one\".spa");
        // Two puts end up in one write event. 200 does not fit a signed char, so a sign mix-up on
        // the way would show.
        written.put(7);
        written.put(200);
        written.close();
        platform::textmode(3);
        platform::exit(3);
    });
    const std::vector<std::string> lines = t.trace_lines();
    ASSERT_EQ(lines.size(), t.trace_events.size());
    std::vector<Kind> kinds;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const platform::TraceEvent& event = t.trace_events[i];
        kinds.push_back(event.kind);
        // With exceptions off, malformed text gives a discarded value, which is no object, so the
        // assertion below can print the line.
        const nlohmann::json line = nlohmann::json::parse(lines[i], nullptr, false);
        ASSERT_TRUE(line.is_object()) << lines[i];
        // The defaults passed to value() here and below are ones the events do not hold, so a
        // field left out fails its comparison.
        EXPECT_NEAR(line.value("t", -1.0), event.seconds(), 1e-6) << lines[i];
        const std::string ev = line.value("ev", "");
        switch (event.kind) {
            case Kind::mode:
                EXPECT_EQ(ev, "mode");
                EXPECT_EQ(line.value("mode", ""), event.text) << lines[i];
                break;
            case Kind::tone:
                EXPECT_EQ(ev, "tone");
                EXPECT_EQ(line.value("hz", -1), event.hz) << lines[i];
                EXPECT_NEAR(line.value("freq", -1.0), event.frequency, 0.001) << lines[i];
                break;
            case Kind::console:
                EXPECT_EQ(ev, "console");
                EXPECT_EQ(pc_bytes(line.value("text", "")), event.text) << lines[i];
                break;
            case Kind::file_read:
                EXPECT_EQ(ev, "file");
                EXPECT_EQ(line.value("op", ""), "read");
                EXPECT_EQ(line.value("name", ""), event.text) << lines[i];
                // The exception is a flag such as "missing": a line without it stands for a file
                // that was found.
                EXPECT_EQ(!line.value("missing", false), event.done) << lines[i];
                break;
            case Kind::file_write:
                EXPECT_EQ(ev, "file");
                EXPECT_EQ(line.value("op", ""), "write");
                EXPECT_EQ(line.value("name", ""), event.text) << lines[i];
                EXPECT_EQ(line.value("bytes", Bytes{}), event.bytes) << lines[i];
                EXPECT_EQ(!line.value("failed", false), event.done) << lines[i];
                break;
            case Kind::exit:
                EXPECT_EQ(ev, "exit");
                EXPECT_EQ(line.value("status", -1), event.status) << lines[i];
                break;
        }
    }
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::mode, Kind::tone, Kind::tone, Kind::console, Kind::file_read,
                                 Kind::file_read, Kind::file_write, Kind::mode, Kind::exit}));
    // A delay unit is 0.1 ms: 12345 units are 1,234,500,000 ns.
    EXPECT_EQ(t.trace_events[2].time, 1'234'500'000) << "the delay's end";
    EXPECT_EQ(t.trace_events[3].text, "\"quoted\" \\ back\tslash\n\x01\xB0\xFF");
    EXPECT_FALSE(t.trace_events[4].done) << "missing.dat";
    EXPECT_EQ(t.trace_events[6].bytes, (Bytes{7, 200}));
    EXPECT_EQ(t.trace_events[8].status, 3);
}

}  // namespace
