#include "test_machine.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <regex>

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

ScratchDirectory::ScratchDirectory() {
    static std::atomic<int> count{0};
    path_ = std::filesystem::temp_directory_path() /
            ("korvanex-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {
platform::VirtualSetup with_trace(platform::VirtualSetup setup, std::ostream& trace) {
    setup.trace = &trace;
    return setup;
}
}  // namespace

TestMachine::TestMachine(platform::VirtualSetup setup)
    : machine(with_trace(std::move(setup), trace)) {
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

std::vector<std::string> events_of(const std::vector<std::string>& lines, const std::string& ev) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find("\"ev\":\"" + ev + "\"") != std::string::npos) found.push_back(line);
    return found;
}

double time_of(const std::string& line) {
    std::smatch match;
    std::regex_search(line, match, std::regex(R"("t":([0-9.]+))"));
    return std::stod(match[1]);
}

Bytes bytes_of(const std::string& line) {
    std::smatch match;
    Bytes bytes;
    if (!std::regex_search(line, match, std::regex(R"("bytes":\[([0-9,]*)\])"))) return bytes;
    std::istringstream list(match[1]);
    for (std::string number; std::getline(list, number, ',');)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(number)));
    return bytes;
}
