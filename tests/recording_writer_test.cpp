// The writer that keeps a recording on disk on a thread of its own (with the real-time tests,
// which ThreadSanitizer watches): the parts handed over become the file in order, the old file
// stays whole until the first part has taken its place, a link at its name is replaced and never
// written through, and a part that cannot be written stops all after it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "recording/recording_writer.h"
#include "test_machine.h"

namespace {

using platform::RecordingWriter;

Bytes part(std::size_t size, std::uint8_t value) {
    return Bytes(size, value);
}

// The writer's finish, which waits for its thread: a writer that never finishes fails the test
// instead of hanging it.
bool finished(RecordingWriter& writer) {
    auto finishing = std::async(std::launch::async, [&] { return writer.finish(); });
    if (finishing.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fputs("the recording's writer did not finish within 30 s\n", stderr);
        std::_Exit(1);
    }
    return finishing.get();
}

TEST(RecordingWriter, ThePartsBecomeTheFileInTheirOrder) {
    ScratchDirectory dir;
    const auto file = dir.path() / "run.kxr";
    write_file(file, Bytes{'o', 'l', 'd'});
    RecordingWriter writer(file);
    Bytes expected;
    for (std::uint8_t n = 1; n <= 50; ++n) {
        writer.append(part(n * 100u, n));
        const Bytes added = part(n * 100u, n);
        expected.insert(expected.end(), added.begin(), added.end());
    }
    EXPECT_TRUE(finished(writer));
    EXPECT_FALSE(writer.failed());
    EXPECT_EQ(read_file(file), expected);
    writer.append(part(10, 0));  // after the end: nothing
    EXPECT_EQ(read_file(file), expected);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"run.kxr"}) << "a temporary was left";
}

TEST(RecordingWriter, TheOldFileStaysUntilThereIsANewOneAndALinkIsReplaced) {
    ScratchDirectory dir;
    const Bytes kept = {'k', 'e', 'p', 't'};
    write_file(dir.path() / "victim", kept);
    std::filesystem::create_symlink(dir.path() / "victim", dir.path() / "run.kxr");
    {
        RecordingWriter nothing(dir.path() / "run.kxr");
        EXPECT_TRUE(finished(nothing));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "run.kxr")) << "nothing was written";
    {
        RecordingWriter writer(dir.path() / "run.kxr");
        writer.append(part(5, 1));
        writer.append(part(5, 2));
        EXPECT_TRUE(finished(writer));
    }
    EXPECT_EQ(read_file(dir.path() / "victim"), kept) << "written through the link";
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "run.kxr"));
    EXPECT_EQ(read_file(dir.path() / "run.kxr"), (Bytes{1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
}

TEST(RecordingWriter, APartThatCannotBeWrittenStopsAllAfterIt) {
    ScratchDirectory dir;
    RecordingWriter writer(dir.path() / "none" / "run.kxr");
    writer.append(part(5, 1));
    writer.append(part(5, 2));
    EXPECT_FALSE(finished(writer));
    EXPECT_TRUE(writer.failed());
    EXPECT_TRUE(names_in(dir.path()).empty());
}

}  // namespace
