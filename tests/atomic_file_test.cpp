#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/atomic_file.h"
#include "test_machine.h"

namespace {

// Copies of the game started together in one folder: each clears the stale temporaries, as a
// start does, and writes the file, again and again. The clean-up of one must never take the
// temporary another is still writing.
TEST(FileReplacement, CopiesStartingTogetherNeverRemoveEachOthersWrites) {
    constexpr int copies = 6;
    constexpr int writes = 150;
    for (const char* name : {"korvanex.sav", "last.kxr", "korvanex.conf"}) {
        ScratchDirectory dir;
        const std::filesystem::path file = dir.path() / name;
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int copy = 0; copy < copies; ++copy) {
            children.push_back(start_child([&, copy] {
                ::close(go[1]);
                char byte = 0;
                if (::read(go[0], &byte, 1) != 0) return 100;  // all start at the pipe's end
                const Bytes mine(4000 + copy, static_cast<std::uint8_t>('a' + copy));
                int failed = 0;
                for (int i = 0; i < writes; ++i) {
                    platform::remove_stale_temporaries(dir.path(), name);
                    if (!platform::replace_file(file, mine)) ++failed;
                }
                return std::min(failed, 99);
            }));
        }
        ::close(go[0]);
        ::close(go[1]);  // the start
        int failed = 0;
        for (const pid_t child : children) {
            const int status = wait_for_child(child, 120);
            ASSERT_GE(status, 0) << name << ": a copy was killed or did not finish";
            failed += status;
        }
        EXPECT_EQ(failed, 0) << name << ": writes that failed";
        const Bytes now = read_file(file);
        ASSERT_GE(now.size(), 4000u) << name;
        EXPECT_EQ(now, Bytes(now.size(), static_cast<std::uint8_t>('a' + now.size() - 4000)))
            << name << " is not one copy's whole file";
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{name}) << "a temporary was left";
    }
}

}  // namespace
