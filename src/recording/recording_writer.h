#pragma once
// Keeps a recording on disk while its run goes on, on a thread of its own, so that the game's
// thread never waits for the disk. The file's first part goes to a temporary beside its place,
// reaches the disk and is renamed there (the old file stays whole until then); every part after
// it is appended and synced. A kill at any moment leaves the file whole up to its last whole
// record: the run as it was then (RecordingLog).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class RecordingWriter {
  public:
    explicit RecordingWriter(std::filesystem::path path);
    // Writes what was handed over, as `finish` does.
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Hands the next part of the file to the writer's thread, and returns at once.
    void append(std::vector<std::uint8_t> part);
    // Waits until every part handed over is on the disk, and ends the thread; whether every part
    // reached the disk. Nothing is appended after it.
    bool finish();
    // Whether a part could not be written. None after it is: the file holds the run up to the
    // last part that was written (or, when the first was not, is as it was).
    bool failed() const;

  private:
    void write_parts();

    const std::filesystem::path path_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::vector<std::uint8_t>> parts_;
    bool finishing_ = false;
    bool failed_ = false;
    int descriptor_ = -1;
    std::thread thread_;  // last, started once the rest is ready
};

}  // namespace platform
