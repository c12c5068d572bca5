#pragma once
// A fresh program on a fresh virtual machine, for tests that call the game's routines.

#include <cstdint>
#include <filesystem>

#include <gtest/gtest.h>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/virtual/virtual_machine.h"
#include "state/game_state.h"

using Bytes = std::vector<std::uint8_t>;

// A file's bytes, exactly as they are on disk.
void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);
// The names in a directory, in order.
std::vector<std::string> names_in(const std::filesystem::path& directory);
// The lines of a text, and of a text file (none when it cannot be read).
std::vector<std::string> lines_of(const std::string& text);
std::vector<std::string> lines_of_file(const std::filesystem::path& path);

// A directory of its own for each test, removed afterwards.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct TestMachine {
    explicit TestMachine(platform::VirtualSetup setup = {});

    // Runs a piece of the program; its exit status, or nothing when the machine stopped it.
    std::optional<int> run(const std::function<void()>& program) { return machine.run(program); }
    // The trace so far, one event a line.
    std::vector<std::string> trace_lines() const;

    std::ostringstream trace;
    std::vector<platform::TraceEvent> trace_events;  // the same, as they are
    platform::VirtualMachine machine;
};

// A machine whose program works in `directory`, and finds the data files in `data`.
platform::VirtualSetup in_directory(const std::filesystem::path& directory,
                                    const std::filesystem::path& data = {});

// Tests whose program keeps its files in a scratch directory.
class InScratchDirectory : public ::testing::Test {
  protected:
    void write(const char* name, const Bytes& bytes) { write_file(dir.path() / name, bytes); }
    Bytes read(const char* name) { return read_file(dir.path() / name); }
    platform::VirtualSetup setup() { return in_directory(dir.path()); }

    ScratchDirectory dir;
};

// The source tree's data files (as the build made them), the assets they are made from, and the
// golden recordings. Named in one file of their own, so that every other test compiles to the
// same object in any clone (and ccache finds it again).
extern const std::filesystem::path data_directory, assets_directory, recordings_directory;

// A machine whose program finds the game's data files, with a key script and a stop time.
platform::VirtualSetup setup_with_keys(const std::string& key_script, double until_seconds);

// The lines of a trace (the simulator's JSON) with one kind of event ("mode", "file", ...).
std::vector<std::string> events_of(const std::vector<std::string>& lines, const std::string& ev);
// A trace line's time, in seconds.
double time_of(const std::string& line);
// The bytes a trace line of a file write says were written.
Bytes bytes_of(const std::string& line);
// The events of one kind.
std::vector<platform::TraceEvent> events_of(const std::vector<platform::TraceEvent>& events,
                                            platform::TraceEvent::Kind kind);

constexpr std::int64_t seconds(double s) {
    return static_cast<std::int64_t>(s * 1e9);
}
