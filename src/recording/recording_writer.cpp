/*
 * Queues the parts handed to append and writes them in that order on one thread, which creates the
 * file from the first part and adds the others to it. finish lets the queue drain before it joins
 * the thread; a failed write empties the queue and turns later parts away.
 */
#include "recording/recording_writer.h"

#include <unistd.h>

#include "platform/atomic_file.h"

namespace platform {

RecordingWriter::RecordingWriter(std::filesystem::path path)
    : path_(std::move(path)), thread_([this] { write_parts(); }) {}

RecordingWriter::~RecordingWriter() {
    finish();
}

void RecordingWriter::append(std::vector<std::uint8_t> part) {
    {
        const std::lock_guard lock(mutex_);
        if (finishing_ || failed_) return;
        parts_.push_back(std::move(part));
    }
    work_.notify_one();
}

bool RecordingWriter::finish() {
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    work_.notify_one();
    // The destructor calls finish again after an explicit call, and by then there is no thread
    // left to join.
    if (thread_.joinable()) thread_.join();
    return !failed();
}

bool RecordingWriter::failed() const {
    const std::lock_guard lock(mutex_);
    return failed_;
}

void RecordingWriter::write_parts() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return finishing_ || !parts_.empty(); });
        if (parts_.empty()) break;  // finishing, with everything written
        const std::vector<std::uint8_t> part = std::move(parts_.front());
        parts_.pop_front();
        // Unlocked while the disk works, so append does not wait for it. descriptor_ needs no
        // lock, as only this thread uses it.
        lock.unlock();
        bool written = false;
        if (descriptor_ < 0) {
            descriptor_ = replace_file_to_append(path_, part);
            written = descriptor_ >= 0;
        } else {
            written = append_to_file(descriptor_, part);
        }
        lock.lock();
        if (!written) {
            // A part cut short on the disk would end the file there: nothing may follow it.
            failed_ = true;
            parts_.clear();
            break;
        }
    }
    lock.unlock();
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

}  // namespace platform
