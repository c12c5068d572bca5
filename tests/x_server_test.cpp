// The tests' own X server ends with the test that started it, however that test ends: one ended
// at once by a sanitizer's report leaves no server behind.

#include "x_server.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include "cannot_run.h"
#include "child_process.h"

namespace {

constexpr int outlived = 2;

TEST(VirtualXServer, EndsWithATestEndedWithoutItsDestructor) {
    // The test's stand-in is a grandchild, whose orphans come to the child: the server's end can
    // be waited for there.
    const int status = run_in_child(
        [] {
            if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 1;
            int ends[2];
            if (::pipe(ends) != 0) return 1;
            const pid_t test = start_child([&]() -> int {
                ::close(ends[0]);
                const VirtualXServer server(320, 240);
                const pid_t process = server.process();
                if (::write(ends[1], &process, sizeof process) != sizeof process) ::_exit(1);
                // As a sanitizer ends a test: at once, no destructor run.
                ::_exit(server.running() ? 0 : child_cannot);
            });
            ::close(ends[1]);
            const int test_status = wait_for_child(test, 40);
            pid_t server = -1;
            const bool told = ::read(ends[0], &server, sizeof server) == sizeof server;
            ::close(ends[0]);
            if (test_status == child_cannot) return child_cannot;
            if (test_status != 0 || !told || server <= 0) return 1;
            if (ended_within(server, 20)) return 0;
            ::kill(server, SIGKILL);
            ended_within(server, 5);
            return outlived;
        },
        90);
    if (status == child_cannot) return cannot_run_here("no X server could start");
    EXPECT_EQ(status, 0) << (status == outlived ? "the X server outlived its test"
                                                : "the test's stand-in did not run");
}

}  // namespace
