/*
 * Gives the tests their surroundings: scratch directories, whole files as bytes, virtual machines
 * that record a trace, and readers for that trace. A TestMachine points its machine's setup at its
 * own text stream and event list, so whatever the program does while it runs can be read back
 * afterwards as JSON lines or as events. The setup functions only fill in a VirtualSetup, which a
 * test may change further before it builds the machine.
 */
#include "test_machine.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {
std::vector<std::string> lines_from(std::istream& in) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
}  // namespace

std::vector<std::string> lines_of(const std::string& text) {
    std::istringstream in(text);
    return lines_from(in);
}

std::vector<std::string> lines_of_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return lines_from(in);
}

// The process number keeps test programs running side by side apart, and the counter does so for
// directories within one program. A directory left by an earlier process with the same number is
// emptied first.
ScratchDirectory::ScratchDirectory() {
    static std::atomic<int> count{0};
    path_ = std::filesystem::temp_directory_path() /
            ("korvanex-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

// The error code keeps a failed removal from throwing out of a destructor, which would end the
// test program.
ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {
// The setup keeps bare pointers, so both objects must outlive the machine. TestMachine declares
// them before `machine`, which builds them first and destroys them last.
platform::VirtualSetup with_trace(platform::VirtualSetup setup, std::ostream& trace,
                                  std::vector<platform::TraceEvent>& events) {
    setup.trace = &trace;
    setup.trace_events = &events;
    return setup;
}
}  // namespace

TestMachine::TestMachine(platform::VirtualSetup setup)
    : machine(with_trace(std::move(setup), trace, trace_events)) {
    // `game` is global: what a test sets in it before building the machine is lost, and a second
    // machine resets the first one's state.
    game = GameState{};
}

std::vector<std::string> TestMachine::trace_lines() const {
    return lines_of(trace.str());
}

platform::VirtualSetup in_directory(const std::filesystem::path& directory,
                                    const std::filesystem::path& data) {
    platform::VirtualSetup setup;
    setup.machine.current_directory = directory;
    setup.machine.data_directory = data;
    return setup;
}

platform::VirtualSetup setup_with_keys(const std::string& key_script, double until_seconds) {
    platform::VirtualSetup setup;
    setup.machine.data_directory = data_directory;
    setup.keys = platform::parse_key_script(key_script);
    setup.until = seconds(until_seconds);
    return setup;
}

// A line's JSON object; an empty one for a line that is not one.
nlohmann::json parsed_line(const std::string& line) {
    // With exceptions off, a bad line parses to a discarded value. That, or JSON that is no
    // object, becomes an empty object, because value() throws on anything else.
    nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
    return value.is_object() ? value : nlohmann::json::object();
}

std::vector<std::string> events_of(const std::vector<std::string>& lines, const std::string& ev) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (parsed_line(line).value("ev", "") == ev) found.push_back(line);
    return found;
}

double time_of(const std::string& line) {
    // A line without a time gives -1, before the 0 at which a trace starts.
    return parsed_line(line).value("t", -1.0);
}

Bytes bytes_of(const std::string& line) {
    return parsed_line(line).value("bytes", Bytes{});
}

std::vector<platform::TraceEvent> events_of(const std::vector<platform::TraceEvent>& events,
                                            platform::TraceEvent::Kind kind) {
    std::vector<platform::TraceEvent> found;
    for (const platform::TraceEvent& event : events)
        if (event.kind == kind) found.push_back(event);
    return found;
}

std::vector<std::string> names_in(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // The directory iterator promises no order, so sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}
