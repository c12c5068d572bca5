/*
 * Turns a Recording into the bytes of its file and back. Writer and Reader mirror each other call
 * by call, so a field added, dropped or moved in encode_recording needs the same change in
 * decode_recording. Points, clock readings and key times are written as steps from the one before,
 * which keeps most numbers short. Decoding checks the magic, the version and the digest in the
 * trailer before it parses a field; after that, whatever does not fit is thrown as Damaged and
 * leaves as a RecordingError.
 */
#include <array>
#include <cstring>
#include <limits>

#include "platform/digest.h"
#include "recording/recording.h"

namespace platform {

namespace {

// The line endings and the first byte's high bit are there to be spoilt: a copy that rewrites line
// ends or strips high bits no longer matches.
constexpr std::array<std::uint8_t, 8> magic = {0x89, 'K', 'X', 'R', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t trailer_size = 8;
constexpr std::uint64_t trailer_seed = 0x4B5852;            // "KXR"
constexpr std::int64_t nanoseconds_per_microsecond = 1000;  // times are kept in microseconds

class Writer {
  public:
    void byte(std::uint8_t value) { bytes_.push_back(value); }
    void raw(std::span<const std::uint8_t> values) {
        bytes_.insert(bytes_.end(), values.begin(), values.end());
    }
    // Least significant byte first, whatever the byte order of the machine, so files can move
    // between machines.
    void fixed64(std::uint64_t value) {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes AC 02.
    // Small values take one byte, the largest take ten.
    void number(std::uint64_t value) {
        while (value >= 0x80) {
            byte(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        byte(static_cast<std::uint8_t>(value));
    }
    // Folds the sign into the lowest bit so that small negative values stay short too: 3 becomes 6
    // and -3 becomes 5. Written as plain unsigned numbers, negative ones would take ten bytes.
    void signed_number(std::int64_t value) {
        number((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
    }
    void text(const std::string& value) {
        number(value.size());
        raw({reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});
    }
    void blob(std::span<const std::uint8_t> value) {
        number(value.size());
        raw(value);
    }
    void fixed32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // Its point is written by the caller, as a step from the one before.
    void checkpoint(const Checkpoint& value) {
        fixed64(value.state);
        fixed32(value.state_sketch);
        fixed64(value.screen);
        fixed32(value.screen_sketch);
        // The count and a flag for console text share one number: 3 speaker changes with text
        // shown give 7. The reader learns from it which of the fields below follow, so a quiet
        // checkpoint costs nothing for them.
        number((static_cast<std::uint64_t>(value.speaker_changes) << 1) | (value.console != 0));
        if (value.speaker_changes > 0) {
            fixed64(value.sound);
            fixed32(value.sound_sketch);
        }
        if (value.console != 0) fixed64(value.console);
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Thrown inside this file only and without a message; decode_recording catches it and gives the
// reason in words.
struct Damaged {};

// Times summed from their steps and scaled to nanoseconds: a time past what the machine's clock
// holds is damage, never an overflow.
std::int64_t time_sum(std::int64_t time, std::int64_t step) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(time, step, &sum)) throw Damaged{};
    return sum;
}
std::int64_t in_nanoseconds(std::int64_t units) {
    std::int64_t nanoseconds = 0;
    if (__builtin_mul_overflow(units, nanoseconds_per_microsecond, &nanoseconds)) throw Damaged{};
    return nanoseconds;
}

// Walks the bytes from front to back. at_ never passes the end, so the subtractions of it from the
// size cannot wrap; anything that asks for more than is left throws Damaged.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t byte() {
        if (at_ >= bytes_.size()) throw Damaged{};
        return bytes_[at_++];
    }
    std::uint64_t fixed64() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value |= static_cast<std::uint64_t>(byte()) << (8 * i);
        return value;
    }
    std::uint64_t number() {
        std::uint64_t value = 0;
        // The shifts run 0, 7, up to 63, ten bytes in all; a tenth byte that still announces
        // another is damage.
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t next = byte();
            value |= static_cast<std::uint64_t>(next & 0x7F) << shift;
            if (!(next & 0x80)) return value;
        }
        throw Damaged{};
    }
    std::int64_t signed_number() {
        const std::uint64_t value = number();
        // Undoes the folding: 5 halves to 2, and its low bit gives a mask of all ones, which turns
        // 2 into -3.
        return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
    }
    // A count of things that take at least `each` bytes apiece: never more than the rest holds.
    std::size_t count(std::size_t each) {
        const std::uint64_t value = number();
        // Checked before the caller resizes a vector, so a wild count cannot ask for huge memory.
        // Dividing the rest, not multiplying the count, avoids overflow: with 10 bytes left and 3
        // apiece, at most 3 pass.
        if (value > (bytes_.size() - at_) / each) throw Damaged{};
        return static_cast<std::size_t>(value);
    }
    std::span<const std::uint8_t> raw(std::size_t length) {
        if (length > bytes_.size() - at_) throw Damaged{};
        const auto part = bytes_.subspan(at_, length);
        at_ += length;
        return part;
    }
    std::string text() {
        const auto part = raw(count(1));
        return {part.begin(), part.end()};
    }
    std::uint32_t fixed32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return value;
    }
    Checkpoint checkpoint(std::uint64_t point) {
        Checkpoint value;
        value.point = point;
        value.state = fixed64();
        value.state_sketch = fixed32();
        value.screen = fixed64();
        value.screen_sketch = fixed32();
        const std::uint64_t heard = number();
        if ((heard >> 1) > std::numeric_limits<std::uint32_t>::max()) throw Damaged{};
        value.speaker_changes = static_cast<std::uint32_t>(heard >> 1);
        if (value.speaker_changes > 0) {
            value.sound = fixed64();
            value.sound_sketch = fixed32();
        }
        if (heard & 1) {
            value.console = fixed64();
            // Zero means that no text was shown, so the writer never sets the flag with it.
            if (value.console == 0) throw Damaged{};
        }
        return value;
    }
    bool at_end() const { return at_ == bytes_.size(); }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Drops the part below a microsecond: 1999 ns is written as 1 and read back as 1000 ns.
std::int64_t microseconds(std::int64_t nanoseconds) {
    return nanoseconds / nanoseconds_per_microsecond;
}

}  // namespace

std::vector<std::uint8_t> encode_recording(const Recording& recording) {
    Writer out;
    out.raw(magic);
    out.byte(static_cast<std::uint8_t>(Recording::format_version & 0xFF));
    out.byte(static_cast<std::uint8_t>(Recording::format_version >> 8));

    out.text(recording.game_version);
    out.text(recording.build);
    out.byte(static_cast<std::uint8_t>(recording.machine));
    out.signed_number(recording.calendar_start);
    out.number(recording.checkpoint_interval);
    out.text(recording.program);

    out.number(recording.state_files.size());
    for (const RecordedFile& file : recording.state_files) {
        out.text(file.name);
        // The flag keeps an absent file apart from an empty one, which has the flag and a length
        // of zero.
        out.byte(file.bytes ? 1 : 0);
        if (file.bytes) out.blob(*file.bytes);
    }
    out.number(recording.data_files.size());
    for (const DataFileDigest& file : recording.data_files) {
        out.text(file.name);
        out.fixed64(file.digest);
    }

    out.number(recording.clock.size());
    // The first step is taken from the calendar time at the start: with a start of 1000, readings
    // of 1000 and 1001 are written as 0 and 1. The decoder begins from the same value.
    std::int64_t seconds = recording.calendar_start;
    for (const ClockRun& run : recording.clock) {
        out.signed_number(run.seconds - seconds);
        out.number(run.count);
        seconds = run.seconds;
    }

    out.number(recording.keys.size());
    std::uint64_t point = 0;
    std::int64_t time = 0;
    for (const RecordedKey& key : recording.keys) {
        // The step is unsigned, so keys have to be in the order of their points.
        out.number(key.point - point);
        out.byte(key.byte);
        // The step is between times already cut to microseconds, so the cuts do not add up: 1600,
        // 3200 and 4800 ns give 1, 3 and 4, as steps 1, 2 and 1. Cutting each 1600 ns step instead
        // would end at 3.
        out.signed_number(microseconds(key.time) - time);
        point = key.point;
        time = microseconds(key.time);
    }

    out.number(recording.checkpoints.size());
    point = 0;
    for (const Checkpoint& checkpoint : recording.checkpoints) {
        // Points must rise strictly and start above 0, because the decoder refuses a step of 0.
        out.number(checkpoint.point - point);
        out.checkpoint(checkpoint);
        point = checkpoint.point;
    }

    out.number(recording.end_point);
    out.number(recording.end_frames);
    out.signed_number(microseconds(recording.end_time));
    out.byte(static_cast<std::uint8_t>(recording.end));
    out.signed_number(recording.exit_status);
    out.checkpoint(recording.final_checkpoint);  // at the end's point

    // The digest covers everything written so far, magic and version included, but not the trailer
    // itself.
    out.fixed64(digest_of({out.bytes().data(), out.bytes().size()}) ^ trailer_seed);
    return std::move(out.bytes());
}

bool looks_like_a_recording(std::span<const std::uint8_t> beginning) {
    // The two bytes after the magic are the version; asking for them here lets decode_recording
    // read them without another check.
    return beginning.size() >= magic.size() + 2 &&
           std::memcmp(beginning.data(), magic.data(), magic.size()) == 0;
}

Recording decode_recording(std::span<const std::uint8_t> bytes) {
    if (!looks_like_a_recording(bytes)) throw RecordingError("not a KORVANEX recording");
    // Looked at before the digest, so that a recording of another version is reported as that and
    // not as damaged.
    const unsigned version = bytes[magic.size()] | (bytes[magic.size() + 1] << 8);
    if (version != Recording::format_version)
        throw RecordingError("a recording of format version " + std::to_string(version) +
                             "; this program replays version " +
                             std::to_string(Recording::format_version));
    // Magic, version and trailer take 18 bytes, so the body cut out below holds at least its first
    // 10.
    if (bytes.size() < magic.size() + 2 + trailer_size)
        throw RecordingError("damaged: the file is cut short");
    const auto body = bytes.first(bytes.size() - trailer_size);
    Reader trailer(bytes.last(trailer_size));
    if ((digest_of(body) ^ trailer_seed) != trailer.fixed64())
        throw RecordingError("damaged: its contents do not match its check digest");

    try {
        Reader in(body);
        in.raw(magic.size() + 2);
        Recording recording;
        recording.game_version = in.text();
        recording.build = in.text();
        const std::uint8_t machine = in.byte();
        if (machine > 1) throw Damaged{};
        recording.machine = static_cast<RecordedMachine>(machine);
        recording.calendar_start = in.signed_number();
        const std::uint64_t interval = in.number();
        // The recorder takes its frame count modulo this interval, so 0 must not get through.
        if (interval == 0 || interval > std::numeric_limits<std::uint32_t>::max()) throw Damaged{};
        recording.checkpoint_interval = static_cast<std::uint32_t>(interval);
        recording.program = in.text();

        // The least bytes one entry can take, here an empty name's length and the presence flag.
        // The counts below follow the same rule, and a change to an entry's layout has to change
        // its number.
        recording.state_files.resize(in.count(2));
        for (RecordedFile& file : recording.state_files) {
            file.name = in.text();
            const std::uint8_t present = in.byte();
            if (present > 1) throw Damaged{};
            if (present) {
                const auto content = in.raw(in.count(1));
                file.bytes.emplace(content.begin(), content.end());
            }
        }
        // One byte for an empty name's length and eight for the digest.
        recording.data_files.resize(in.count(9));
        for (DataFileDigest& file : recording.data_files) {
            file.name = in.text();
            file.digest = in.fixed64();
        }

        recording.clock.resize(in.count(2));
        std::int64_t seconds = recording.calendar_start;
        for (ClockRun& run : recording.clock) {
            run.seconds = seconds = time_sum(seconds, in.signed_number());
            run.count = in.number();
        }

        recording.keys.resize(in.count(3));
        std::uint64_t point = 0;
        std::int64_t time = 0;
        for (RecordedKey& key : recording.keys) {
            key.point = point += in.number();
            key.byte = in.byte();
            time = time_sum(time, in.signed_number());
            // The running time stays in microseconds, the unit of the steps; only the key's own
            // copy is scaled.
            key.time = in_nanoseconds(time);
        }

        // One byte of step, 24 of digests and sketches, and one for the speaker and console
        // number.
        recording.checkpoints.resize(in.count(26));
        point = 0;
        for (Checkpoint& checkpoint : recording.checkpoints) {
            const std::uint64_t step = in.number();
            if (step == 0 || __builtin_add_overflow(point, step, &point)) throw Damaged{};
            checkpoint = in.checkpoint(point);
        }

        recording.end_point = in.number();
        recording.end_frames = in.number();
        recording.end_time = in_nanoseconds(in.signed_number());
        const std::uint8_t end = in.byte();
        if (end > 1) throw Damaged{};
        recording.end = static_cast<RunEnd>(end);
        const std::int64_t status = in.signed_number();
        // Read as 64 bits, so it is held to the range of int before it is narrowed.
        if (status < std::numeric_limits<int>::min() || status > std::numeric_limits<int>::max())
            throw Damaged{};
        recording.exit_status = static_cast<int>(status);
        recording.final_checkpoint = in.checkpoint(recording.end_point);
        // Bytes left over mean that the fields were not read as they were written, even if each
        // one passed.
        if (!in.at_end()) throw Damaged{};
        if (!recording.keys.empty() && recording.keys.back().point > recording.end_point)
            throw Damaged{};
        // The steps are positive and cannot wrap, so the last checkpoint is the furthest and
        // checking it covers the rest. One at the end point itself is allowed.
        if (!recording.checkpoints.empty() &&
            recording.checkpoints.back().point > recording.end_point)
            throw Damaged{};
        return recording;
    } catch (const Damaged&) {
        throw RecordingError("damaged: its contents do not make a whole recording");
    }
}

}  // namespace platform
