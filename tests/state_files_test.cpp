/*
 * Runs the game's own state file code on real scratch directories and checks what it leaves on
 * disk. The first tests put each state file in the wrong place or in an unreadable form and take
 * their readers from one shared table. The later ones write through the game's file class or its
 * own writers, while stale temporaries, odd modes, a full file system or a kill get in the way.
 * Work that mounts a file system or has to be killed runs in a child process, which reports back
 * by exit status or through a pipe.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <random>
#include <thread>

#include "cannot_run.h"
#include "child_process.h"
#include "display/screens.h"
#include "input/keyboard.h"
#include "input/speed_screen.h"
#include "platform/dos_file.h"
#include "shell/outer_loop.h"
#include "state/settings_files.h"
#include "test_machine.h"

namespace {

// Call it inside `TestMachine::run`, as its callers do: the bare name is looked up in the
// machine's current directory. No result of `put` is looked at, so a failed write shows only in
// what `close` returns.
bool write_through_dos_file(const char* name, const Bytes& bytes) {
    platform::DosFile file;
    file.open_for_writing(name);
    for (const std::uint8_t byte : bytes)
        file.put(byte);
    return file.close();
}

// The first moments of a run in `directory`, up to the speed screen's first look at the keys.
void start_the_game_in(const std::filesystem::path& directory) {
    // With no keys and a stop time of 0, the machine ends the run, not the game, so the result of
    // `run` is not looked at.
    platform::VirtualSetup setup = setup_with_keys("", 0);
    setup.machine.current_directory = directory;
    TestMachine t(setup);
    t.run(game_main);
}

// Each state file's reader, and whether it went on as it does when the file is missing.
struct StateFileReader {
    const char* name;
    Bytes content;  // a file the game would take, with a value other than the missing one's
    std::function<void()> read;
    // Judged from the state that `read` left in the globals, so ask only after `read` has run and
    // before another reader does.
    std::function<bool()> behaved_as_missing;
};

std::vector<StateFileReader> state_file_readers() {
    // Static, because the captureless lambdas below use them after this function has returned.
    // Every table it returns shares the same two values.
    static std::int32_t speed = 0;
    // Starts true, so that a read that never finishes is not taken for a missing file.
    static bool loaded = true;
    return {
        {"speed.spa",
         {45, 45},
         [] {
             setkeyhandler();
             enter_menu_screen();
             // The speed screen waits for a key, so the machine that runs this reader needs ENTER
             // in its key script.
             speed = saada_nopeus();
         },
         [] { return speed == default_speed; }},
        {"korvanex.snd",
         {5, 1, 3, 25},
         read_settings,
         [] { return game.aani == 1 && game.hardnes == 3 && game.pelilapaisty == 0; }},
        {"korvanex.sav", {50}, [] { loaded = read_saved_wave(); }, [] { return !loaded; }},
    };
}

TEST(StateFilePlaces, AStateFileOnlyInTheDataDirectoryIsMissing) {
    for (const StateFileReader& c : state_file_readers()) {
        ScratchDirectory current, data;
        write_file(data.path() / c.name, c.content);
        platform::VirtualSetup setup = setup_with_keys("0 down ENTER\n", 1);
        setup.machine.current_directory = current.path();
        setup.machine.data_directory = data.path();
        TestMachine t(setup);
        t.run(c.read);
        EXPECT_TRUE(c.behaved_as_missing()) << c.name << " was read from the data directory";
        // The speed screen also writes its file, so this shows that the write did not land in the
        // data directory either.
        EXPECT_EQ(read_file(data.path() / c.name), c.content) << c.name;
    }
}

// A state file that is there but cannot be read, or is a symbolic link out of the game's
// folder, is read as missing and said so in one line (and in the trace, with the cause); a link
// to a file inside the folder is read through.
TEST(StateFilePlaces, AStateFileTheGameCannotReadIsMissingAndSaidSo) {
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path& folder, const std::filesystem::path& file,
                           const Bytes& content)>
            make;
        const char* cause;  // nothing: read through
    } forms[] = {
        {"a link out of the folder",
         [](const auto& folder, const auto& file, const Bytes& content) {
             // The target exists and holds good content, so only its place outside the folder can
             // be the reason for refusing it. The link's `..` is taken from the game's folder,
             // which makes it this same file.
             write_file(folder.parent_path() / "secret", content);
             std::filesystem::create_symlink("../secret", file);
         },
         "a symbolic link to a file outside the game's folder"},
        {"a folder",
         [](const auto&, const auto& file, const Bytes&) {
             std::filesystem::create_directory(file);
         },
         "it is a directory"},
        {"a link to nothing",
         [](const auto&, const auto& file, const Bytes&) {
             std::filesystem::create_symlink("gone", file);
         },
         "a symbolic link to nothing"},
        {"a link inside the folder",
         [](const auto& folder, const auto& file, const Bytes& content) {
             std::filesystem::create_directory(folder / "kept");
             write_file(folder / "kept" / "old", content);
             std::filesystem::create_symlink("kept/old", file);
         },
         nullptr},
    };
    for (const auto& form : forms) {
        for (const StateFileReader& c : state_file_readers()) {
            ScratchDirectory scratch;
            // One level down, so that the file placed beside the game's folder still lies in the
            // scratch directory and goes away with it.
            const std::filesystem::path folder = scratch.path() / "game";
            std::filesystem::create_directory(folder);
            form.make(folder, folder / c.name, c.content);
            platform::VirtualSetup setup = setup_with_keys("0 down ENTER\n", 1);
            setup.machine.current_directory = folder;
            TestMachine t(setup);
            testing::internal::CaptureStderr();
            t.run(c.read);
            const std::string said = testing::internal::GetCapturedStderr();
            const std::string where = std::string(form.what) + ", " + c.name;
            const auto reads = events_of(t.trace_events, platform::TraceEvent::Kind::file_read);
            ASSERT_FALSE(reads.empty()) << where;
            // With no cause expected the link must work: the content is taken, nothing is said,
            // and the checks for a refusal are skipped.
            if (!form.cause) {
                EXPECT_FALSE(c.behaved_as_missing()) << where;
                EXPECT_EQ(said, "") << where;
                EXPECT_TRUE(reads[0].done) << where;
                continue;
            }
            EXPECT_TRUE(c.behaved_as_missing()) << where;
            // (The speed screen then writes its file, which a folder in its place refuses.)
            EXPECT_EQ(lines_of(said).at(0), "korvanex: " + std::string(c.name) +
                                                " cannot be read: " + form.cause + " (" +
                                                (folder / c.name).string() +
                                                "); the game goes on as if it were not there")
                << where;
            EXPECT_FALSE(reads[0].done) << where;
            EXPECT_EQ(reads[0].cause, form.cause) << where;
        }
    }
}

TEST(StateFileWrites, StartUpRemovesStaleTemporariesOfTheStateFilesAlone) {
    ScratchDirectory dir;
    const char* stale[] = {".speed.spa.AbC123", ".korvanex.snd.x1y2z3", ".korvanex.sav.QQQQQQ"};
    // Each misses the pattern of a dot, a state file's name, a dot and six letters or digits: a
    // suffix too short or too long, no leading dot, a file that is not a state file, or the state
    // file itself. The last fits the pattern and is kept only for its lock.
    const char* kept[] = {".speed.spa.abc",      "speed.spa.AbC123",      ".waves.rkk.AbC123",
                          ".korvanex.sav.A-C1",  ".korvanex.sav.AbC1234", "korvanex.sav",
                          ".korvanex.snd.live01"};
    for (const char* name : stale)
        write_file(dir.path() / name, Bytes(1000, 45));
    for (const char* name : kept)
        write_file(dir.path() / name, {50});
    // A write still going on holds its temporary locked.
    const int live = ::open((dir.path() / ".korvanex.snd.live01").c_str(), O_RDONLY);
    // A `flock` lock belongs to this opening of the file, so it holds against another opening even
    // in the same process. The descriptor must stay open until the start below is over, since
    // closing it drops the lock.
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    start_the_game_in(dir.path());
    ::close(live);
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir.path()), expected);
}

TEST(StateFileWrites, ANewFileKeepsTheOldFilesModeOrTakesTheUmasks) {
    struct Case {
        int old_mode;  // -1: no old file
        mode_t umask;
        // A kept mode ignores the umask: 0666 under 077 stays 0666. Otherwise it is 0666 without
        // the umask's bits: 022 gives 0644, 027 gives 0640.
        int expected;
        const char* link_to = nullptr;  // the old "file" is a link to this
    };
    // Only a regular file's mode that lets its owner read and write is kept: a saved game of
    // mode 000 would otherwise be written, and never read again.
    const Case cases[] = {
        {0640, 022, 0640},
        {0600, 0, 0600},
        {0666, 077, 0666},
        {0444, 022, 0644},
        {0000, 022, 0644},
        {0200, 077, 0600},
        {0400, 0, 0666},
        {-1, 022, 0644},
        {-1, 077, 0600},
        {-1, 0, 0666},
        {-1, 022, 0644, "/dev/zero"},  // a device's 0666 is not handed on
        {-1, 027, 0640, "/dev/zero"},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        const std::filesystem::path file = dir.path() / "korvanex.sav";
        if (c.old_mode >= 0) {
            // Written before the mode is set, since a mode such as 0444 could refuse the write.
            // `chmod` ignores the umask, so the old mode is exact.
            write_file(file, {49});
            ::chmod(file.c_str(), static_cast<mode_t>(c.old_mode));
        }
        if (c.link_to) std::filesystem::create_symlink(c.link_to, file);
        // The umask belongs to the whole process, so it is put back right after the write, before
        // a failed check can leave the test.
        const mode_t was = ::umask(c.umask);
        TestMachine t(in_directory(dir.path()));
        bool written = false;
        t.run([&] { written = write_through_dos_file("korvanex.sav", {50}); });
        ::umask(was);
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_TRUE(written);
        EXPECT_EQ(status.st_mode & 0777, static_cast<mode_t>(c.expected))
            << "old mode " << std::oct << c.old_mode << ", umask " << c.umask << ", link to "
            << (c.link_to ? c.link_to : "nothing");
        // `stat` follows links, so a regular file here means that the link to the device was
        // replaced, not written through.
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(read_file(file), Bytes{50});
    }
}

TEST(StateFileWrites, OnAFullFileSystemTheWriteFailsAndTheOldFileStays) {
    ScratchDirectory dir;
    const std::filesystem::path small = dir.path() / "small";
    std::filesystem::create_directory(small);
    const int result = run_in_child([&] {
        // The child's exit status carries the verdict: 0 to 4 index `outcomes` below, and
        // `child_cannot` means that the mount was refused.
        if (!mount_small_file_system(small.c_str(), 64 * 1024)) return child_cannot;
        write_file(small / "speed.spa", Bytes(300, 45));
        // Fill what is left to the last byte.
        const int filler = ::open((small / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::vector<char> block(4096, 'x');
        // Whole blocks first, then single bytes for the rest that no longer holds a block.
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        while (::write(filler, block.data(), 1) > 0) {
        }
        ::close(filler);
        TestMachine t(in_directory(small));
        // Starts true, so that a run stopped before the write returns counts as a wrong success,
        // not as the expected failure.
        bool written = true;
        t.run([&] { written = write_through_dos_file("speed.spa", Bytes(5000, 45)); });
        const std::vector<std::string> left = names_in(small);
        const bool failure_traced =
            t.trace_lines().back().find(R"("failed":true})") != std::string::npos;
        if (written) return 1;
        if (read_file(small / "speed.spa") != Bytes(300, 45)) return 2;
        if (left != std::vector<std::string>{"filler", "speed.spa"}) return 3;
        return failure_traced ? 0 : 4;
    });
    // Must come before the range checks, which take any status but 0 to 4 as a failure.
    if (result == child_cannot)
        return cannot_run_here("this system lets no test mount a file system");
    const char* outcomes[] = {"the write failed, the old file and nothing else is left",
                              "the write said it succeeded", "the old file changed",
                              "a temporary was left", "the trace did not say it failed"};
    ASSERT_GE(result, 0) << "the child was killed";
    ASSERT_LE(result, 4);
    EXPECT_EQ(result, 0) << outcomes[result];
}

TEST(StateFileWrites, AKillAtAnyMomentLeavesTheOldFileOrTheNewOneWhole) {
    // Each state file rewritten for ever by the game's own writer, until the kill.
    struct Case {
        const char* name;
        Bytes old;
        std::vector<Bytes> written;  // what the writer writes, in turn
        // Gets the turn number, counted from 0, so that a writer can set up once and alternate its
        // values.
        std::function<void(int)> write;
    };
    // The file's value is its count of bytes without the 13: 20000 dashes and the 10 make 20001.
    // The game writes that back as 20001 dashes, so old and new files differ though the value is
    // the same.
    Bytes speed_with_a_line_end(20002, '-');
    speed_with_a_line_end[20000] = 13;  // dropped
    speed_with_a_line_end[20001] = 10;  // counts: 20001
    const Case cases[] = {
        {"speed.spa",
         speed_with_a_line_end,
         {Bytes(20001, '-')},
         [](int i) {
             if (i == 0) {
                 setkeyhandler();
                 enter_menu_screen();
             }
             saada_nopeus();
         }},
        {"korvanex.snd",
         {6, 4, 2, 1},
         {{5, 4, 2, 1}, {6, 4, 2, 1}},
         [](int i) {
             // Turn 0 gives a first byte of 5 and turn 1 a 6, so successive writes differ.
             game.aani = i % 2;
             game.hardnes = 3;
             game.mika_musa = 2;
             write_settings();
         }},
        {"korvanex.sav",
         {50},
         {{110}, {50}},
         [](int i) {
             game.alienwave = i % 2 ? 50 : 110;
             write_saved_wave();
         }},
    };
    // A fixed seed gives the same series of delays in each run, though where a kill lands still
    // depends on the system's timing.
    std::mt19937 random(12345);
    int temporaries_left = 0;
    for (const Case& c : cases) {
        ScratchDirectory dir;
        // Written once for all 40 kills: later rounds start from whatever the kill before left,
        // which is why any of the written contents is accepted below.
        write_file(dir.path() / c.name, c.old);
        for (int kill = 0; kill < 40; ++kill) {
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = start_child([&] {
                // A stop time far beyond the test's length, so that the kill and not the machine
                // ends the writer.
                platform::VirtualSetup setup = setup_with_keys("0 down ENTER\n", 1e6);
                setup.machine.current_directory = dir.path();
                TestMachine t(setup);
                t.run([&] {
                    for (int i = 0;; ++i) {
                        c.write(i);
                        // Tells the parent that one write is complete. Without it the kill could
                        // come before the writer had begun, and the round would show nothing.
                        if (i == 0) (void)!::write(ready[1], "w", 1);
                    }
                });
                return 0;
            });
            ::close(ready[1]);
            // Waits at most ten seconds. The parent has closed its own writing end, so a child
            // that dies early also ends the wait, and the read below then returns 0 instead of 1.
            pollfd started{ready[0], POLLIN, 0};
            ASSERT_EQ(::poll(&started, 1, 10000), 1) << "the writer did not start";
            char byte = 0;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer ended before its first write";
            ::close(ready[0]);
            // Between 0 and 2999 microseconds, to spread the kills over different moments of the
            // writing.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
            ::kill(child, SIGKILL);
            // Here -1 means ended by a signal. Waiting also makes sure that the child's locks are
            // gone before the next start looks for stale temporaries.
            ASSERT_EQ(wait_for_child(child), -1);

            const Bytes now = read_file(dir.path() / c.name);
            ASSERT_TRUE(now == c.old ||
                        std::find(c.written.begin(), c.written.end(), now) != c.written.end())
                << c.name << " after kill " << kill << " holds " << now.size() << " bytes";
            // Less one for the state file itself; whatever else is there is a temporary that the
            // kill cut short.
            temporaries_left += static_cast<int>(names_in(dir.path()).size()) - 1;
            start_the_game_in(dir.path());
            ASSERT_EQ(names_in(dir.path()), std::vector<std::string>{c.name})
                << "after kill " << kill << " and the next start";
        }
    }
    // Most kills come in the middle of a write: otherwise this showed nothing.
    EXPECT_GT(temporaries_left, 0);
}

}  // namespace
