#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <random>
#include <utility>

#include "child_process.h"
#include "shell/data_check.h"
#include "shell/outer_loop.h"
#include "state/game_codes.h"
#include "test_machine.h"

namespace {

constexpr std::int64_t past_two_gibibytes = std::int64_t{5} << 29;  // 2.5 GiB

enum class Damage {
    missing,
    empty,
    truncated,
    random,
    huge_hole,           // a sparse file past 2 GiB, nothing but its hole
    huge_after_a_hole,   // the file's own bytes, after a hole past 2 GiB
    huge_before_a_hole,  // the file's own bytes, then a hole past 2 GiB
    directory,
    symlink_loop,
    pipe,
    unreadable,
};

// Every damage, with its name in a failure's message.
constexpr std::pair<Damage, const char*> damages[] = {
    {Damage::missing, "missing"},
    {Damage::empty, "empty"},
    {Damage::truncated, "truncated"},
    {Damage::random, "random"},
    {Damage::huge_hole, "huge hole"},
    {Damage::huge_after_a_hole, "huge after a hole"},
    {Damage::huge_before_a_hole, "huge before a hole"},
    {Damage::directory, "a directory"},
    {Damage::symlink_loop, "a symlink loop"},
    {Damage::pipe, "a pipe"},
    {Damage::unreadable, "unreadable"},
};

// The child's own statuses, beside the game's 0 (playing) and 1 (stopped at start-up).
constexpr int not_in_play = 8;          // the game went on, but not into the first wave
constexpr int could_not_drop_root = 9;  // root reads a file of any mode

void damage_file(const std::filesystem::path& path, Damage damage) {
    const Bytes own = read_file(path);
    std::filesystem::remove(path);
    const auto sparse = [&](std::int64_t at, const Bytes& bytes) {
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        (void)!::pwrite(descriptor, bytes.data(), bytes.size(), at);
        (void)!::ftruncate(descriptor,
                           std::max<std::int64_t>(at + static_cast<std::int64_t>(bytes.size()),
                                                  past_two_gibibytes));
        ::close(descriptor);
    };
    switch (damage) {
        case Damage::missing:
            break;
        case Damage::empty:
            write_file(path, {});
            break;
        case Damage::truncated:
            write_file(path, Bytes(own.begin(), own.begin() + static_cast<long>(own.size() / 2)));
            break;
        case Damage::random: {
            std::mt19937 random(static_cast<unsigned>(own.size()));
            Bytes noise(own.size());
            for (std::uint8_t& byte : noise)
                byte = static_cast<std::uint8_t>(random());
            write_file(path, noise);
            break;
        }
        case Damage::huge_hole:
            sparse(0, {});
            break;
        case Damage::huge_after_a_hole:
            sparse(past_two_gibibytes, own);
            break;
        case Damage::huge_before_a_hole:
            sparse(0, own);
            break;
        case Damage::directory:
            std::filesystem::create_directory(path);
            break;
        case Damage::symlink_loop:
            std::filesystem::create_symlink(path.filename().string() + ".other", path);
            std::filesystem::create_symlink(path.filename(), path.string() + ".other");
            break;
        case Damage::pipe:
            ::mkfifo(path.c_str(), 0644);
            break;
        case Damage::unreadable:
            write_file(path, own);
            ::chmod(path.c_str(), 0);
            break;
    }
}

// What a damage to a file does at start-up: the game's one line, or nothing when it plays.
std::string expected_line(const std::string& name, Damage damage) {
    const bool wave_table = name == "waves.rkk";
    const std::string file = "korvanex: the data file " + name;
    switch (damage) {
        case Damage::missing:
            return file + " is missing";
        case Damage::empty:
        case Damage::huge_hole:
            return wave_table ? file + " is damaged: wave 48: no entry" : "";
        case Damage::truncated:
        case Damage::random:
            return wave_table ? file + " is damaged: " : "";
        case Damage::huge_after_a_hole:
        case Damage::huge_before_a_hole:
            return "";  // a picture's first entries, or a table found whole
        case Damage::directory:
            return file + " cannot be read: it is a directory";
        case Damage::symlink_loop:
            return file + " cannot be read: a loop of symbolic links";
        case Damage::pipe:
            return file + " cannot be read: it is not a regular file";
        case Damage::unreadable:
            return file + " cannot be read: no permission to read it";
    }
    return "?";
}

struct Outcome {
    int status = -1;  // the program's status; 0 when it was playing at the stop
    std::string said;
};

// A start-up under way in a child process.
struct Start {
    std::unique_ptr<ScratchDirectory> dir = std::make_unique<ScratchDirectory>();
    pid_t child = -1;
    int said = -1;  // the child's standard error
};

// Start-up in a copy of the data files with one of them damaged, in a child process of its own
// that has at most a few seconds: a crash or a hang fails the case instead of the test run.
Start start_with(const std::string& name, Damage damage) {
    Start start;
    const std::filesystem::path& dir = start.dir->path();
    for (const char* file : required_files)
        std::filesystem::copy_file(data_directory / file, dir / file);
    damage_file(dir / name, damage);
    int said[2];
    if (::pipe(said) != 0) return start;
    start.child = start_child([&] {
        ::dup2(said[1], STDERR_FILENO);
        if (damage == Damage::unreadable && !drop_root()) return could_not_drop_root;
        // ENTER through the speed screen and the logo; SPACE chooses GAME after the intro.
        platform::VirtualSetup setup = setup_with_keys("0 down ENTER\n0 down SPACE\n", 9.6);
        setup.machine.current_directory = dir;
        // The installed copies stand behind every damaged one, and are never used for it.
        if (damage == Damage::missing) setup.machine.data_directory.clear();
        TestMachine t(setup);
        const std::optional<int> status = t.run(game_main);
        if (status) return *status;
        const bool playing = game.alienwave == codes::first_wave &&
                             t.machine.screen.mode() == platform::ScreenMode::play;
        return playing ? 0 : not_in_play;
    });
    ::close(said[1]);
    start.said = said[0];
    return start;
}

Outcome outcome_of(const Start& start) {
    Outcome outcome;
    if (start.child < 0) return outcome;
    outcome.status = wait_for_child(start.child, 10);
    char buffer[4096];
    for (ssize_t got; (got = ::read(start.said, buffer, sizeof buffer)) > 0;)
        outcome.said.append(buffer, static_cast<std::size_t>(got));
    ::close(start.said);
    return outcome;
}

TEST(DamagedData, EachDataFileDamagedGivesOneLineOrPlaysByTheRules) {
    for (const char* name : required_files) {
        // The damages of one file start side by side; most of their time is the disk's.
        std::vector<Start> starts;
        for (const auto& damage : damages)
            starts.push_back(start_with(name, damage.first));
        for (std::size_t i = 0; i < std::size(damages); ++i) {
            const auto& [damage, damage_name] = damages[i];
            const std::string expected = expected_line(name, damage);
            const Outcome outcome = outcome_of(starts[i]);
            const std::string what = std::string(name) + " " + damage_name;
            if (expected.empty()) {
                EXPECT_EQ(outcome.status, 0)
                    << what << ": did not play (-1: crashed or hung, " << not_in_play
                    << ": not in play); said: " << outcome.said;
                EXPECT_EQ(outcome.said, "") << what;
                continue;
            }
            EXPECT_EQ(outcome.status, 1) << what << " (-1: crashed or hung, " << could_not_drop_root
                                         << ": could not drop root)";
            EXPECT_EQ(outcome.said.rfind(expected, 0), 0u)
                << what << ": expected \"" << expected << "...\", saw \"" << outcome.said << "\"";
            EXPECT_EQ(std::count(outcome.said.begin(), outcome.said.end(), '\n'), 1) << what;
        }
    }
}

}  // namespace
