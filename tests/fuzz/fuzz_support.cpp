/*
 * Gives the fuzz targets scratch files, a freshly reset game on its own virtual machine, and plain
 * models of text-mode reading and writing to compare the real stream with. The file helpers and
 * scratch_setup() share one directory, made on first use. A check that does not hold ends the
 * process through fail().
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "state/game_state.h"

namespace fuzz {

void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: the property does not hold: %s\n", file, line, what);
    std::abort();
}

namespace {
struct ScratchDirectory {
    ScratchDirectory() : path(base() / ("korvanex-fuzz-" + std::to_string(::getpid()))) {
        // A process that ended in std::abort() ran no static destructors and left its directory
        // behind. This clears it if the same process id comes round again.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    // In memory where the system has it: every saved file is synced to the disk.
    static std::filesystem::path base() {
        std::error_code error;
        if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};
}  // namespace

const std::filesystem::path& scratch_directory() {
    static const ScratchDirectory directory;
    return directory.path;
}

void write_file(const std::string& name, std::span<const std::uint8_t> bytes) {
    std::ofstream out(scratch_directory() / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good());
}

Bytes read_file(const std::string& name) {
    std::ifstream in(scratch_directory() / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

platform::VirtualSetup scratch_setup() {
    platform::VirtualSetup setup;
    setup.machine.current_directory = scratch_directory();
    setup.machine.data_directory = KORVANEX_SOURCE_DATA_DIR;
    return setup;
}

void run_program(const std::function<void()>& program, platform::VirtualSetup setup) {
    platform::VirtualMachine machine(std::move(setup));
    // The game state is global and outlives the machine, so without this reset one input's state
    // would reach the next.
    game = GameState{};
    FUZZ_CHECK(machine.run(program) == 0);
}

Bytes text_mode_read(std::span<const std::uint8_t> file) {
    Bytes data;
    std::size_t carriage_returns = 0;  // in the run being read
    for (const std::uint8_t byte : file) {
        if (byte == 26) break;
        if (byte == 13) {
            ++carriage_returns;
            continue;
        }
        data.insert(data.end(), carriage_returns / 2, 13);
        carriage_returns = 0;
        data.push_back(byte);
    }
    // A run cut short by a 26 or by the end of the file still counts: 13 13 26 gives one 13, and
    // 13 26 gives none.
    data.insert(data.end(), carriage_returns / 2, 13);
    return data;
}

Bytes text_mode_written(std::span<const std::uint8_t> bytes) {
    Bytes file;
    for (const std::uint8_t byte : bytes) {
        // A 13 already in front makes no difference: 13 10 goes out as 13 13 10, which text mode
        // reads back as 13 10.
        if (byte == 10) file.push_back(13);
        file.push_back(byte);
    }
    return file;
}

Bytes before(const Bytes& bytes, std::uint8_t mark) {
    Bytes head;
    for (const std::uint8_t byte : bytes) {
        if (byte == mark) break;
        head.push_back(byte);
    }
    return head;
}

std::vector<std::string> arguments_of(std::span<const std::uint8_t> bytes) {
    // One argument is open from the start, so back() is valid at the first byte. Bytes 97 0 98
    // give "a" and "b", and a closing zero leaves an empty last argument.
    std::vector<std::string> arguments(1);
    for (const std::uint8_t byte : bytes) {
        if (byte == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back(static_cast<char>(byte));
    }
    if (bytes.empty()) arguments.clear();
    return arguments;
}

QuietErrors::QuietErrors() : saved_(::dup(STDERR_FILENO)) {
    // Flushed before the switch, so that earlier text still reaches the real standard error.
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
}

QuietErrors::~QuietErrors() {
    // Text still buffered goes to /dev/null before the saved descriptor is put back.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

}  // namespace fuzz
