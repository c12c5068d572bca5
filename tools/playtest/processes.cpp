/*
 * Plays a number of runs in forked processes and hands each outcome to `done` in the calling
 * process. The children take run numbers from one atomic counter in shared memory and send
 * fixed-size messages down a single pipe. The parent reads until the pipe ends, then waits for
 * every child. With several processes the outcomes arrive in any order, so `done` must go by the
 * run number. An empty string means that every run was played.
 */
#include "playtest/processes.h"

#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <vector>

namespace playtest {

namespace {

// One outcome on the pipe: smaller than PIPE_BUF, so that the processes' writes never mix.
struct Message {
    std::uint64_t run;
    // `unused` fills what would be padding: 8 + 4 * 4 = 24 bytes, all of them set before they are
    // sent.
    std::int32_t cleared, frames, armor_lost, unused;
};
static_assert(sizeof(Message) <= PIPE_BUF);

using Counter = std::atomic<std::uint64_t>;
static_assert(Counter::is_always_lock_free, "the processes share the counter through memory");

bool write_all(int descriptor, const void* bytes, std::size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t got = ::write(descriptor, at, size);
        // A signal that interrupts the write is no failure; a short write goes on from where it
        // stopped.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// A playing process: runs until none is left to take.
[[noreturn]] void play_runs(Counter& next, std::size_t count,
                            const std::function<Outcome(std::size_t)>& play, int pipe) {
    int status = 0;
    try {
        // fetch_add gives each number to one process only. Each process takes one number too many
        // before it stops, so 10 runs in 3 processes leave the counter at 13.
        for (std::uint64_t run; (run = next.fetch_add(1)) < count;) {
            const Outcome o = play(static_cast<std::size_t>(run));
            const Message message{run, o.cleared, o.frames, o.armor_lost, 0};
            if (!write_all(pipe, &message, sizeof message)) {
                status = 1;
                break;
            }
        }
    } catch (const std::exception& error) {
        // An exception ends this process and loses its current run, while the others go on taking
        // the rest.
        std::cerr << "playtest: " << error.what() << "\n";
        status = 1;
    }
    std::cerr.flush();
    ::_exit(status);  // nothing of the parent's to flush or destroy twice
}

std::string ending_of(int status) {
    // The exit status means something only for a process that ended by itself, so the signal is
    // looked at first.
    if (WIFSIGNALED(status))
        return "a playing process was killed by signal " + std::to_string(WTERMSIG(status));
    return "a playing process ended with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

int available_cores() {
    cpu_set_t cores;
    // Counts the cores this process may run on: bound to 2 of 16, it gives 2. The count of online
    // cores is used only if this call fails.
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return CPU_COUNT(&cores);
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

std::string play_in_processes(std::size_t count, int jobs,
                              const std::function<Outcome(std::size_t)>& play,
                              const std::function<void(std::size_t, const Outcome&)>& done) {
    // Without a fork the runs go in order, and an exception from `play` reaches the caller.
    if (jobs <= 1 || count <= 1) {
        for (std::size_t run = 0; run < count; ++run)
            done(run, play(run));
        return {};
    }
    jobs = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), count));
    // The counter must be in shared memory before the first fork; with private copies, each child
    // would play all the runs.
    void* shared =
        ::mmap(nullptr, sizeof(Counter), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return std::string("cannot share memory: ") + std::strerror(errno);
    Counter& next = *new (shared) Counter(0);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        ::munmap(shared, sizeof(Counter));
        return std::string("cannot make a pipe: ") + std::strerror(errno);
    }
    // Text still in a buffer at the fork would be copied into each child and could be written
    // again.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::vector<pid_t> processes;
    std::string failure;
    for (int job = 0; job < jobs; ++job) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipe[0]);
            // This does not return, so a child cannot go on in the loop and fork children of its
            // own.
            play_runs(next, count, play, pipe[1]);
        }
        if (pid < 0) {
            // The children already started can still take all the runs, so they are read and
            // waited for as usual.
            failure = std::string("cannot start a playing process: ") + std::strerror(errno);
            break;
        }
        processes.push_back(pid);
    }
    ::close(pipe[1]);

    // The outcomes, until every process has closed its end.
    std::vector<bool> seen(count);
    std::size_t outcomes = 0;
    Message message{};
    std::size_t have = 0;
    for (;;) {
        // A message may come in pieces: after 10 of 24 bytes, the next read asks for 14 at offset
        // 10. The read gives 0 only when no write end is open, hence the parent's own close above.
        const ssize_t got =
            ::read(pipe[0], reinterpret_cast<char*>(&message) + have, sizeof message - have);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += static_cast<std::size_t>(got);
        if (have < sizeof message) continue;
        have = 0;
        if (message.run >= count || seen[message.run]) {
            failure = "a playing process sent a run it was not given";
            // Reading goes on after a bad message, as children could otherwise block on a full
            // pipe and not end.
            continue;
        }
        seen[message.run] = true;
        ++outcomes;
        done(static_cast<std::size_t>(message.run),
             {message.cleared != 0, message.frames, message.armor_lost});
    }
    ::close(pipe[0]);
    for (const pid_t pid : processes) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Every child is waited for, but only the first failure is kept.
        if (failure.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            failure = ending_of(status);
    }
    ::munmap(shared, sizeof(Counter));
    // Covers children that all ended with status 0 and still left runs without an outcome.
    if (failure.empty() && outcomes < count)
        failure = std::to_string(count - outcomes) + " runs were not played";
    return failure;
}

}  // namespace playtest
