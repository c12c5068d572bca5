#pragma once
// Pieces of a test run in a child process of their own: as another user, in a mount namespace
// of their own, or to be killed at any moment.

#include <sys/types.h>

#include <cstddef>

#include <functional>

// Starts `body` in a child process; its status is body's result.
pid_t start_child(const std::function<int()>& body);
// The exit status of a child, or -1 when it was killed by a signal; a child still running after
// `seconds` is killed.
int wait_for_child(pid_t child, double seconds = 20);
int run_in_child(const std::function<int()>& body, double seconds = 20);
// Waits for a child to end, for at most `seconds`, and reaps it; true when it ended, false when
// it still runs.
bool ended_within(pid_t child, double seconds);

// In a child: gives up root for the user nobody, so that permissions hold. True when the
// process is no longer root.
bool drop_root();

// In a child: a file system of `bytes` mounted at `directory`, seen by this process alone;
// false when the system does not allow it.
bool mount_small_file_system(const char* directory, std::size_t bytes);

// A child's status that asks the parent to skip the test.
inline constexpr int child_cannot = 77;
