/*
 * Checks the DOS text-mode stream against real files in scratch directories: line-end translation,
 * the end mark, failed writes, the search for data files and skipping to a mark. The tests prepare
 * a directory, then drive a DosFile inside the callback given to TestMachine::run. What the
 * callback finds is checked there or carried out in captured variables, to be compared with the
 * bytes on disk or the machine's trace lines.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <span>

#include "child_process.h"
#include "platform/dos_file.h"
#include "test_machine.h"

namespace {

TEST(DosFile, ReadingDropsCarriageReturnsAndStopsAtTheEndMark) {
    struct Case {
        Bytes on_disk, read;
    };
    const Case cases[] = {
        {{45, 45, 13, 10}, {45, 45, 10}},
        {{13, 13, 10}, {13, 10}},      // the second follows a dropped one: it counts
        {{13, 13, 13, 10}, {13, 10}},  // the third follows a kept one: dropped again
        {{65, 26, 66, 67}, {65}},      // 26 ends the data
        {{13, 26, 66}, {}},
        {{255, 0, 62}, {255, 0, 62}},
    };
    // A pair of carriage returns across the edge of a block of reading.
    Bytes across(65535, 'a');
    // The two 13s land at offsets 65535 and 65536, on either side of a 64 KiB boundary. A reader
    // that forgot between blocks that it had dropped the first would drop the second as well and
    // return only the 10.
    across.insert(across.end(), {13, 13, 10});
    Bytes read_across(65535, 'a');
    read_across.insert(read_across.end(), {13, 10});
    const Case across_blocks[] = {{across, read_across}};
    ScratchDirectory dir;
    for (const auto& table : {std::span<const Case>(cases), std::span<const Case>(across_blocks)})
        for (const Case& c : table) {
            write_file(dir.path() / "data.dat", c.on_disk);
            TestMachine t(in_directory(dir.path()));
            Bytes read;
            t.run([&] {
                platform::DosFile file;
                ASSERT_TRUE(file.open_for_reading("data.dat"));
                for (int byte; (byte = file.get()) != platform::DosFile::end_of_data;)
                    read.push_back(static_cast<std::uint8_t>(byte));
                // Asking again after the end must not go on to the bytes behind a 26, such as the
                // 66 and 67 of the fourth case.
                EXPECT_EQ(file.get(), platform::DosFile::end_of_data);
                file.close();
            });
            EXPECT_EQ(read, c.read);
        }
}

TEST(DosFile, WritingTurnsLineFeedsIntoPairsAndTracesTheBytes) {
    ScratchDirectory dir;
    TestMachine t(in_directory(dir.path()));
    bool written = false;
    t.run([&] {
        platform::DosFile file;
        file.open_for_writing("speed.spa");
        for (const int byte : {45, 10, 45})
            file.put(static_cast<std::uint8_t>(byte));
        written = file.close();
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(read_file(dir.path() / "speed.spa"), (Bytes{45, 13, 10, 45}));
    ASSERT_EQ(t.trace_lines().size(), 1u);
    // The trace shows the bytes as they went to disk, with the added 13, not the three passed to
    // put().
    EXPECT_EQ(
        t.trace_lines()[0],
        R"({"t":0.000000,"ev":"file","name":"speed.spa","op":"write","bytes":[45,13,10,45]})");
    // Nothing but the file itself is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(DosFile, AFailedWriteSaysSoAndLeavesTheOldFile) {
    // The old file stands in a directory the writer may not change: only a writer that
    // truncated it in place could get past that.
    ScratchDirectory dir;
    const std::filesystem::path file = dir.path() / "korvanex.sav";
    write_file(file, {50});
    ::chmod(file.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0555);
    // The values double as the numbers in the failure message below, so the two must keep the same
    // order.
    enum Outcome { as_expected, no_user, written, not_traced, old_file_changed };
    // A child gives up root, so the parent keeps the rights it needs to restore the directory's
    // permissions and clean up.
    const int outcome = run_in_child([&] {
        // Root passes over permission bits, so with it the write could succeed and the test would
        // prove nothing.
        if (!drop_root()) return no_user;
        TestMachine t(in_directory(dir.path()));
        // Starts true, so that only a close() that reports failure gets past the check below.
        bool closed = true;
        t.run([&] {
            platform::DosFile writer;
            writer.open_for_writing("korvanex.sav");
            writer.put(60);
            closed = writer.close();
        });
        if (closed) return written;
        if (t.trace_lines() !=
            std::vector<std::string>{
                R"({"t":0.000000,"ev":"file","name":"korvanex.sav","op":"write","bytes":[60],"failed":true})"})
            return not_traced;
        return read_file(file) == Bytes{50} ? as_expected : old_file_changed;
    });
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(outcome, as_expected) << "0 as expected, 1 could not give up root, 2 it said "
                                       "written, 3 the trace did not say failed, 4 the old "
                                       "file changed; -1 killed";
    // The one entry is the old file: the failed write left nothing beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(DosFile, DataFilesAreLookedForInTheCurrentDirectoryThenTheDataDirectory) {
    ScratchDirectory current, data;
    write_file(data.path() / "alien.dat", {47, 48});
    write_file(data.path() / "alus.dat", {47});
    write_file(current.path() / "alus.dat", {62});
    TestMachine t(in_directory(current.path(), data.path()));
    t.run([] {
        platform::DosFile file;
        EXPECT_TRUE(file.open_data_file("alus.dat"));
        EXPECT_EQ(file.get(), 62);
        EXPECT_TRUE(file.open_data_file("alien.dat"));
        EXPECT_EQ(file.get(), 47);
        EXPECT_FALSE(file.open_data_file("waves.rkk"));
        // The 48 of alien.dat was still unread. After a failed open get() must report the end, not
        // go on with the former file.
        EXPECT_EQ(file.get(), platform::DosFile::end_of_data);
    });
    const auto lines = t.trace_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2],
              R"({"t":0.000000,"ev":"file","name":"waves.rkk","op":"read","missing":true})");
}

TEST(DosFile, SkippingPastAMarkReadsAsByteByByteWould) {
    struct Case {
        std::int64_t hole;  // bytes of a sparse file's hole before the data
        Bytes on_disk;
        bool found;
        int next;  // the byte read after the mark
    };
    const Case cases[] = {
        {0, {1, 2, '!', 7}, true, 7},
        {0, {13, '!', 13, 13, 8}, true, 13},  // the carriage returns after the mark count anew
        {0, {1, 26, '!', 7}, false, -1},      // 26 ends the data first
        {0, {1, 2, 3}, false, -1},
        {0, {}, false, -1},
        {std::int64_t{3} << 30, {'!', 9}, true, 9},  // passed over without reading 3 GiB
        {std::int64_t{3} << 30, {}, false, -1},
    };
    ScratchDirectory dir;
    for (const Case& c : cases) {
        const std::filesystem::path path = dir.path() / "waves.rkk";
        // Emptied first, since resize_file keeps the leading bytes of what a former case left. It
        // then extends the file with a hole that reads as zero bytes.
        write_file(path, {});
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(c.hole));
        // Appending puts the data behind the hole. The temporary stream closes at the end of this
        // statement, so its buffer is written out before the program opens the file.
        std::ofstream(path, std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(c.on_disk.data()),
                   static_cast<std::streamsize>(c.on_disk.size()));
        TestMachine t(in_directory(dir.path()));
        t.run([&] {
            platform::DosFile file;
            ASSERT_TRUE(file.open_data_file("waves.rkk"));
            EXPECT_EQ(file.skip_past('!'), c.found) << "hole " << c.hole;
            EXPECT_EQ(file.get(), c.next) << "hole " << c.hole;
            EXPECT_EQ(file.failure(), "");
        });
    }
}

}  // namespace
