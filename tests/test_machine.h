#pragma once
// A fresh program on a fresh virtual machine, for tests that call the game's routines.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/virtual/virtual_machine.h"
#include "shell/state.h"

using Bytes = std::vector<std::uint8_t>;

// A file's bytes, exactly as they are on disk.
void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);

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
    platform::VirtualMachine machine;
};

// The game's data files, as the build made them.
inline const std::filesystem::path data_directory = KORVANEX_TEST_DATA_DIR;

// A machine whose program finds the game's data files, with a key script and a stop time.
platform::VirtualSetup setup_with_keys(const std::string& key_script, double until_seconds);

constexpr std::int64_t seconds(double s) {
    return static_cast<std::int64_t>(s * 1e9);
}
