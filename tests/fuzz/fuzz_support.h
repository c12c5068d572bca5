#pragma once
// What the fuzzing harnesses share: a directory of their own for the files they make, a fresh
// program on a fresh machine working in it, the DOS run-time's text mode as a plain model, and
// a check that ends the run with a report.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/virtual/virtual_machine.h"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const char* what, const char* file, int line);
#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::fuzz::fail(#condition, __FILE__, __LINE__))

// This process's own directory, removed when it ends.
const std::filesystem::path& scratch_directory();
void write_file(const std::string& name, std::span<const std::uint8_t> bytes);
Bytes read_file(const std::string& name);

// A machine whose program works in the scratch directory and finds the game's data files.
platform::VirtualSetup scratch_setup();

// Runs a piece of the program from a fresh game state; the run fails unless it returns.
void run_program(const std::function<void()>& program,
                 platform::VirtualSetup setup = scratch_setup());

// What the game reads from a file of these bytes in text mode: the data ends at the first
// byte 26, and a run of k bytes 13 reads as k / 2 of them.
Bytes text_mode_read(std::span<const std::uint8_t> file);
// What text mode puts on the disk for these bytes: 13 10 for each 10.
Bytes text_mode_written(std::span<const std::uint8_t> bytes);
// The bytes before the first `mark`.
Bytes before(const Bytes& bytes, std::uint8_t mark);

// Keeps standard error quiet while it lives: the game's refusals would flood the fuzzer's log.
class QuietErrors {
  public:
    QuietErrors();
    ~QuietErrors();
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

  private:
    int saved_;
};

// The bytes as a command line's arguments, split at each zero byte.
std::vector<std::string> arguments_of(std::span<const std::uint8_t> bytes);

// The fuzzer's input taken from the front: numbers first, the rest as a file.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // A number from the next bytes (zero bytes where the input has ended).
    template <typename T>
    T take() {
        unsigned char bytes[sizeof(T)] = {};
        const std::size_t n = std::min(sizeof(T), size_);
        if (n > 0) std::memcpy(bytes, data_, n);
        data_ += n;
        size_ -= n;
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    std::span<const std::uint8_t> rest() const { return {data_, size_}; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace fuzz
