/*
 * Runs a function in a forked child and turns the way it ended into a result for the parent. A
 * started child has to be reaped by one of the two waiting functions, which poll it against a
 * deadline. The functions for root and mounts change the calling process itself, for good, so they
 * belong inside a child's body.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

pid_t start_child(const std::function<int()>& body) {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and the flushing of buffers copied from the parent, which
    // would otherwise run twice.
    if (child == 0) ::_exit(body());
    return child;
}

int wait_for_child(pid_t child, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // An exit status is 0 to 255, so -1 cannot be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ended_within(pid_t child, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // The child is neither killed nor reaped here, so the caller can still wait for it.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int run_in_child(const std::function<int()>& body, double seconds) {
    return wait_for_child(start_child(body), seconds);
}

bool drop_root() {
    if (::geteuid() != 0) return true;
    constexpr uid_t nobody = 65534;
    // The groups go first: once setuid has given up root, changing them is no longer allowed.
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0 &&
           ::geteuid() != 0;
}

namespace {
bool write_text(const char* path, const std::string& text) {
    const int descriptor = ::open(path, O_WRONLY);
    if (descriptor < 0) return false;
    const bool ok =
        ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(descriptor);
    return ok;
}
}  // namespace

bool mount_small_file_system(const char* directory, std::size_t bytes) {
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return false;
    } else {
        // A user of its own namespace may mount there what it likes.
        const uid_t user = ::geteuid();
        // Both ids are read before unshare, since in a new user namespace they show as unmapped
        // until the maps are written.
        const gid_t group = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !write_text("/proc/self/setgroups", "deny") ||
            !write_text("/proc/self/uid_map", "0 " + std::to_string(user) + " 1") ||
            !write_text("/proc/self/gid_map", "0 " + std::to_string(group) + " 1"))
            return false;
    }
    // Made private first, so that the new mount does not spread to the namespace of the parent.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string options = "size=" + std::to_string(bytes);
    return ::mount("korvanex-test", directory, "tmpfs", 0, options.c_str()) == 0;
}
