/*
 * Turns a Recording into the bytes of a file and back. RecordingLog builds the file piece by
 * piece: its first call yields the beginning and a start record, and every call adds a record of
 * what is new since the call before, as steps from marks kept in the log. Decoding goes the other
 * way: RecordReader cuts the file into checked records, read_start takes the first, and a single
 * PartReader adds up the steps of the rest. Both sides feed a running digest in the same order, so
 * a change to what is written needs its match in the reading.
 */
#include <array>
#include <cstring>
#include <limits>

#include "platform/digest.h"
#include "recording/recording.h"

namespace platform {

namespace {

constexpr std::array<std::uint8_t, 8> magic = {0x89, 'K', 'X', 'R', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t beginning_size = magic.size() + 2;  // and the format's version
// A record: its kind (1 byte), its body's length (4 bytes) and a check of those (4 bytes), the
// body, and the check of everything before it (8 bytes).
constexpr std::size_t record_head_size = 9;
constexpr std::size_t record_check_size = 8;
constexpr std::int64_t nanoseconds_per_microsecond = 1000;  // times are kept in microseconds

// The values are stored in files, so changing one changes the format. RecordReader::next refuses a
// number outside 1 to 3 before it becomes a RecordKind.
enum class RecordKind : std::uint8_t {
    start = 1,   // the run's beginning: the game, the machine, the files
    so_far = 2,  // what is new, and where the run stands: more may follow
    end = 3,     // the rest of the run and its end: the file's last record
};

// Collects the bytes of one record or body in memory. Nothing in them says what kind of value
// comes next, so the calls made on Reader must follow the same order.
class Writer {
  public:
    void byte(std::uint8_t value) { bytes_.push_back(value); }
    void raw(std::span<const std::uint8_t> values) {
        bytes_.insert(bytes_.end(), values.begin(), values.end());
    }
    // Low byte first, whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
    void fixed32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void fixed64(std::uint64_t value) {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // Seven bits to a byte, lowest first, with the high bit set while more follow: 300 becomes AC
    // 02, and a value below 128 takes a single byte.
    void number(std::uint64_t value) {
        while (value >= 0x80) {
            byte(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        byte(static_cast<std::uint8_t>(value));
    }
    // Folds the sign into the lowest bit so that small steps either way stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3. Cast plainly to unsigned, -1 would take ten bytes.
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
    // Its point is written by the caller, as a step from the one before.
    void checkpoint(const Checkpoint& value) {
        fixed64(value.state);
        fixed32(value.state_sketch);
        fixed64(value.screen);
        fixed32(value.screen_sketch);
        // One number carries the count of changes and, in its lowest bit, whether a console value
        // follows: 3 changes with a console give 7. The count is widened first so the shift keeps
        // its top bit. The sound fields are left out when the count is zero.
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

// Thrown for bytes that do not make a recording; it stays within this file, where decode_recording
// turns it into a RecordingError.
struct Damaged {};

// Sums of steps: one past what the numbers hold is damage, never an overflow.
std::int64_t time_sum(std::int64_t time, std::int64_t step) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(time, step, &sum)) throw Damaged{};
    return sum;
}
std::uint64_t count_sum(std::uint64_t count, std::uint64_t step) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(count, step, &sum)) throw Damaged{};
    return sum;
}
// The units come from the file and can be any 64-bit value, so the product is checked rather than
// left to overflow.
std::int64_t in_nanoseconds(std::int64_t units) {
    std::int64_t nanoseconds = 0;
    if (__builtin_mul_overflow(units, nanoseconds_per_microsecond, &nanoseconds)) throw Damaged{};
    return nanoseconds;
}
// Drops what is below a microsecond, rounding towards zero: 1999 gives 1. A decoded time is
// therefore a whole number of microseconds, not always the time that was encoded.
std::int64_t microseconds(std::int64_t nanoseconds) {
    return nanoseconds / nanoseconds_per_microsecond;
}

// Walks through bytes it does not own, which must outlive it and the spans it hands out. at_ never
// passes the end: a read that would go past it throws Damaged, which keeps the subtractions from
// size() from wrapping.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t byte() {
        if (at_ >= bytes_.size()) throw Damaged{};
        return bytes_[at_++];
    }
    std::uint32_t fixed32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return value;
    }
    std::uint64_t fixed64() {
        std::uint64_t value = 0;
        // Widened before the shift: a byte left as an int could not be shifted by 32 or more.
        for (int i = 0; i < 8; ++i)
            value |= static_cast<std::uint64_t>(byte()) << (8 * i);
        return value;
    }
    std::uint64_t number() {
        std::uint64_t value = 0;
        // Ten bytes at most, with shifts 0 to 63, which is what 64 bits need at seven to a byte.
        // If the tenth still says more follow, the number is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t next = byte();
            value |= static_cast<std::uint64_t>(next & 0x7F) << shift;
            if (!(next & 0x80)) return value;
        }
        throw Damaged{};
    }
    std::int64_t signed_number() {
        const std::uint64_t value = number();
        // Undoes the folding of the sign: 3 gives 1 ^ -1, which is -2, and 2 gives 1 ^ 0, which is
        // 1.
        return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
    }
    // A count of things that take at least `each` bytes apiece: never more than the rest holds.
    std::size_t count(std::size_t each) {
        const std::uint64_t value = number();
        // Divides what is left instead of multiplying the count, which could overflow. With 20
        // bytes left and 9 apiece, 2 is the most accepted, so a false count cannot make a caller
        // reserve room far beyond the file's size.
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
    Checkpoint checkpoint(std::uint64_t point) {
        Checkpoint value;
        value.point = point;
        value.state = fixed64();
        value.state_sketch = fixed32();
        value.screen = fixed64();
        value.screen_sketch = fixed32();
        const std::uint64_t heard = number();
        // Checked before the cast, which would otherwise cut a larger count down to its low 32
        // bits without a sign.
        if ((heard >> 1) > std::numeric_limits<std::uint32_t>::max()) throw Damaged{};
        value.speaker_changes = static_cast<std::uint32_t>(heard >> 1);
        if (value.speaker_changes > 0) {
            value.sound = fixed64();
            value.sound_sketch = fixed32();
        }
        if (heard & 1) {
            value.console = fixed64();
            // Writer sets the flag only for a console value other than zero, so a flagged zero is
            // damage.
            if (value.console == 0) throw Damaged{};
        }
        return value;
    }
    bool at_end() const { return at_ == bytes_.size(); }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Appends a record of `kind` with its body to `file`, its checks taken from `digest`, which
// holds every byte of the file before it and is brought up to its end.
void append_record(std::vector<std::uint8_t>& file, Digest& digest, RecordKind kind,
                   std::span<const std::uint8_t> body) {
    // The digest runs on from the file's first byte, so each check covers the records before it
    // too, and a record moved or left out breaks the checks after it. The order here must stay
    // that of RecordReader::next: kind and length, head check, body, final check.
    Writer record;
    record.byte(static_cast<std::uint8_t>(kind));
    record.fixed32(static_cast<std::uint32_t>(body.size()));
    digest.add(record.bytes());
    record.fixed32(static_cast<std::uint32_t>(digest.value()));
    // The head check itself, which lies after the kind's 1 byte and the length's 4.
    digest.add(record.bytes().data() + 5, 4);
    digest.add(body);
    // Taken before the check is appended, as it covers only what comes before it. Its own eight
    // bytes join the digest afterwards, ready for the next record.
    const std::uint64_t check = digest.value();
    record.raw(body);
    record.fixed64(check);
    digest.add(record.bytes().data() + record.bytes().size() - record_check_size,
               record_check_size);
    file.insert(file.end(), record.bytes().begin(), record.bytes().end());
}

}  // namespace

// The body of a so-far or end record.
class RecordingLog::Part {
  public:
    // Writes what lies past the log's marks, then moves the marks up. The log keeps counts and
    // last values, not the items, so successive calls need the same recording, only added to: an
    // item changed after it was written is not written again, except for a last clock run that has
    // grown. A null so_far means the run has ended.
    static void write(RecordingLog& log, Writer& out, const Recording& recording,
                      const RunSoFar* so_far) {
        const auto& clock = recording.clock;
        // The last run kept may have grown since: its new readings come as a run of no step.
        const bool grown = log.clock_runs_ > 0 && log.clock_runs_ <= clock.size() &&
                           clock[log.clock_runs_ - 1].count > log.clock_readings_of_last_run_;
        // A grown run counts as one more entry. If 5 of its readings were written and it now has
        // 8, the entry is a step of 0 and a count of 3, which PartReader::read adds to the run it
        // already has.
        out.number(clock.size() - log.clock_runs_ + (grown ? 1 : 0));
        if (grown) {
            out.signed_number(0);
            out.number(clock[log.clock_runs_ - 1].count - log.clock_readings_of_last_run_);
        }
        for (std::size_t i = log.clock_runs_; i < clock.size(); ++i) {
            out.signed_number(clock[i].seconds - log.clock_seconds_);
            out.number(clock[i].count);
            log.clock_seconds_ = clock[i].seconds;
        }
        log.clock_runs_ = clock.size();
        log.clock_readings_of_last_run_ = clock.empty() ? 0 : clock.back().count;

        out.number(recording.keys.size() - log.keys_);
        for (std::size_t i = log.keys_; i < recording.keys.size(); ++i) {
            const RecordedKey& key = recording.keys[i];
            out.number(key.point - log.key_point_);
            out.byte(key.byte);
            // The step is taken between rounded times, so the rounding does not add up over many
            // keys. Keys at 1500 and 3000 ns round to 1 and 3, giving steps 1 and 2, and the
            // second is read back as 3000. Rounding the steps themselves would give 1 and 1, and
            // so 2000.
            out.signed_number(microseconds(key.time) - log.key_time_);
            log.key_point_ = key.point;
            log.key_time_ = microseconds(key.time);
        }
        log.keys_ = recording.keys.size();

        const auto& checkpoints = recording.checkpoints;
        out.number(checkpoints.size() - log.checkpoints_);
        for (std::size_t i = log.checkpoints_; i < checkpoints.size(); ++i) {
            // PartReader refuses a step of 0, so the points have to rise strictly, the first from
            // above 0.
            out.number(checkpoints[i].point - log.checkpoint_point_);
            out.checkpoint(checkpoints[i]);
            log.checkpoint_point_ = checkpoints[i].point;
        }
        log.checkpoints_ = checkpoints.size();

        // Where the run stands: held only by the file's last record.
        const bool pending = so_far && so_far->pending;
        // The marks do not move for a pending checkpoint. If it is later kept among the
        // checkpoints, it is written again as news, and the reader has by then dropped the pending
        // copy.
        out.number(pending ? 1 : 0);
        if (pending) {
            out.number(so_far->pending->point - log.checkpoint_point_);
            out.checkpoint(*so_far->pending);
        }
        out.number(so_far ? so_far->point : recording.end_point);
        out.number(so_far ? so_far->frames : recording.end_frames);
        out.signed_number(microseconds(so_far ? so_far->time : recording.end_time));
        // A so-far record has no end or exit status of its own, so it carries fixed values here,
        // and PartReader::read refuses any others.
        out.byte(static_cast<std::uint8_t>(so_far ? RunEnd::stopped : recording.end));
        out.signed_number(so_far ? 0 : recording.exit_status);
        // Its point is not written: the reader gives it the end point written above.
        out.checkpoint(so_far ? so_far->checkpoint : recording.final_checkpoint);
    }
};

// Returns only the bytes to add to the file, so the results must be joined in the order of the
// calls. The first holds the beginning, the start record and a first part together; begun_ keeps
// the first two from being written again.
std::vector<std::uint8_t> RecordingLog::part(const Recording& recording, const RunSoFar* so_far) {
    std::vector<std::uint8_t> file;
    if (!begun_) {
        begun_ = true;
        file.assign(magic.begin(), magic.end());
        file.push_back(static_cast<std::uint8_t>(Recording::format_version & 0xFF));
        file.push_back(static_cast<std::uint8_t>(Recording::format_version >> 8));
        // The digest must take in the beginning before any record, as RecordReader's constructor
        // does, or the first check would already differ.
        file_.add(file);
        Writer start;
        start.text(recording.game_version);
        start.text(recording.build);
        start.byte(static_cast<std::uint8_t>(recording.machine));
        start.signed_number(recording.calendar_start);
        start.number(recording.checkpoint_interval);
        start.text(recording.program);
        start.number(recording.state_files.size());
        for (const RecordedFile& state_file : recording.state_files) {
            start.text(state_file.name);
            // Tells a file that was absent (0) from an empty one (1, then a length of 0).
            start.byte(state_file.bytes ? 1 : 0);
            if (state_file.bytes) start.blob(*state_file.bytes);
        }
        start.number(recording.data_files.size());
        for (const DataFileDigest& data_file : recording.data_files) {
            start.text(data_file.name);
            start.fixed64(data_file.digest);
        }
        append_record(file, file_, RecordKind::start, start.bytes());
        // The first clock step is measured from the calendar's start, the same value PartReader
        // begins with.
        clock_seconds_ = recording.calendar_start;
    }
    Writer body;
    Part::write(*this, body, recording, so_far);
    append_record(file, file_, so_far ? RecordKind::so_far : RecordKind::end, body.bytes());
    return file;
}

std::vector<std::uint8_t> RecordingLog::kept_so_far(const Recording& recording,
                                                    const RunSoFar& so_far) {
    return part(recording, &so_far);
}

std::vector<std::uint8_t> RecordingLog::ended(const Recording& recording) {
    return part(recording, nullptr);
}

// Encodes a whole recording at once with a fresh log: a start record and a single part. One not
// kept to its end is written as a so-far record, so that decoding gives kept_to_the_end as false
// again. No pending checkpoint is set, since PartReader::finish has already put it among the
// checkpoints of a decoded recording.
std::vector<std::uint8_t> encode_recording(const Recording& recording) {
    RecordingLog log;
    if (recording.kept_to_the_end) return log.ended(recording);
    RunSoFar so_far;
    so_far.point = recording.end_point;
    so_far.frames = recording.end_frames;
    so_far.time = recording.end_time;
    so_far.checkpoint = recording.final_checkpoint;
    return log.kept_so_far(recording, so_far);
}

// Leaves the version's value unchecked so that decode_recording can name the one it finds, but
// asks for enough bytes to hold it, so the version can be read without another check of the size.
bool looks_like_a_recording(std::span<const std::uint8_t> beginning) {
    return beginning.size() >= beginning_size &&
           std::memcmp(beginning.data(), magic.data(), magic.size()) == 0;
}

namespace {

// Reads the records of a file, each checked, up to the end of its last whole one.
class RecordReader {
  public:
    // The file must hold at least beginning_size bytes, which looks_like_a_recording has to
    // establish first.
    explicit RecordReader(std::span<const std::uint8_t> file) : file_(file), at_(beginning_size) {
        digest_.add(file.first(beginning_size));
    }

    // The next whole record's kind and body; nothing at the file's end, or where a record was
    // cut short by it (the rest of a record that was being written when the run was killed).
    std::optional<std::pair<RecordKind, std::span<const std::uint8_t>>> next() {
        const std::size_t left = file_.size() - at_;
        if (left < record_head_size) return std::nullopt;
        const auto head = file_.subspan(at_, record_head_size);
        Reader in(head);
        const std::uint8_t kind = in.byte();
        const std::uint32_t length = in.fixed32();
        const std::uint32_t head_check = in.fixed32();
        digest_.add(head.first(5));
        // The head is checked before its length is used. Otherwise a damaged length reaching past
        // the end would pass for a record cut short, and the rest of the run would be dropped
        // without an error.
        if (static_cast<std::uint32_t>(digest_.value()) != head_check) throw Mismatch{};
        digest_.add(head.subspan(5));
        // A length of 20 needs 28 more bytes, and with 27 left the record was cut short. The
        // digest has already taken in the head while at_ stays put, so the caller must stop at the
        // first empty result.
        if (left - record_head_size < std::size_t{length} + record_check_size) return std::nullopt;
        const auto body = file_.subspan(at_ + record_head_size, length);
        digest_.add(body);
        Reader check(file_.subspan(at_ + record_head_size + length, record_check_size));
        if (digest_.value() != check.fixed64()) throw Mismatch{};
        digest_.add(file_.subspan(at_ + record_head_size + length, record_check_size));
        at_ += record_head_size + length + record_check_size;
        if (kind < 1 || kind > 3) throw Damaged{};
        return std::pair{static_cast<RecordKind>(kind), body};
    }
    // False after next returns nothing if the bytes of a cut record remain, which is how
    // decode_recording tells a clean end from a leftover tail.
    bool at_end() const { return at_ == file_.size(); }

    // Kept apart from Damaged so that bytes that changed and bytes that make no sense get
    // different messages.
    struct Mismatch {};

  private:
    std::span<const std::uint8_t> file_;
    std::size_t at_;
    Digest digest_;
};

// Reads the fields in the order RecordingLog::part writes them, refuses values outside their range
// before narrowing them, and allows nothing to be left over.
void read_start(Reader& in, Recording& recording) {
    recording.game_version = in.text();
    recording.build = in.text();
    const std::uint8_t machine = in.byte();
    if (machine > 1) throw Damaged{};
    recording.machine = static_cast<RecordedMachine>(machine);
    recording.calendar_start = in.signed_number();
    const std::uint64_t interval = in.number();
    if (interval == 0 || interval > std::numeric_limits<std::uint32_t>::max()) throw Damaged{};
    recording.checkpoint_interval = static_cast<std::uint32_t>(interval);
    recording.program = in.text();
    // The least an entry takes is 2 bytes: an empty name's length and the presence byte. For the
    // data files below it is 9, a length and an 8-byte digest.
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
    recording.data_files.resize(in.count(9));
    for (DataFileDigest& file : recording.data_files) {
        file.name = in.text();
        file.digest = in.fixed64();
    }
    if (!in.at_end()) throw Damaged{};
}

// A so-far or end record's body, added to the recording: the news for good, the rest (where
// the run stands) as the recording's end until another record follows.
class PartReader {
  public:
    // The recording's start must have been read by now, as the clock's steps begin from
    // calendar_start. The sums carry over from one record to the next, so one PartReader has to
    // read them all, in the file's order.
    explicit PartReader(Recording& recording)
        : recording_(recording), clock_seconds_(recording.calendar_start) {}

    void read(Reader& in, RecordKind kind) {
        auto& clock = recording_.clock;
        for (std::size_t n = in.count(2); n > 0; --n) {
            const std::int64_t step = in.signed_number();
            const std::uint64_t count = in.number();
            if (count == 0) throw Damaged{};
            clock_seconds_ = time_sum(clock_seconds_, step);
            // A run of the same seconds as the one before goes on with it.
            if (!clock.empty() && clock.back().seconds == clock_seconds_)
                clock.back().count = count_sum(clock.back().count, count);
            else
                clock.push_back({clock_seconds_, count});
        }
        // Three bytes at least: the point's step, the key's byte and the time's step.
        for (std::size_t n = in.count(3); n > 0; --n) {
            RecordedKey key;
            // Steps that wrap round past 64 bits make keys out of order, which the check of
            // what a run can reach refuses by name.
            key.point = key_point_ += in.number();
            key.byte = in.byte();
            key_time_ = time_sum(key_time_, in.signed_number());
            key.time = in_nanoseconds(key_time_);
            recording_.keys.push_back(key);
        }
        // Twenty-six bytes at least: 1 for the step, 12 each for state and screen with their
        // sketches, and 1 for the number that holds the speaker's changes and the console flag.
        for (std::size_t n = in.count(26); n > 0; --n) {
            recording_.checkpoints.push_back(next_checkpoint(in, point_));
            point_ = recording_.checkpoints.back().point;
        }

        // An earlier record's pending checkpoint is replaced or dropped. Its step counts from the
        // last kept checkpoint, and point_ stays there, as the writer's mark does.
        pending_.reset();
        if (const std::uint64_t pending = in.number(); pending > 1) {
            throw Damaged{};
        } else if (pending == 1) {
            pending_ = next_checkpoint(in, point_);
        }
        recording_.end_point = in.number();
        recording_.end_frames = in.number();
        recording_.end_time = in_nanoseconds(in.signed_number());
        const std::uint8_t end = in.byte();
        if (end > 1) throw Damaged{};
        recording_.end = static_cast<RunEnd>(end);
        const std::int64_t status = in.signed_number();
        if (status < std::numeric_limits<int>::min() || status > std::numeric_limits<int>::max())
            throw Damaged{};
        recording_.exit_status = static_cast<int>(status);
        // A run kept before its end stands where it was stopped.
        if (kind == RecordKind::so_far && (end != 0 || status != 0)) throw Damaged{};
        recording_.final_checkpoint = in.checkpoint(recording_.end_point);
        if (!in.at_end()) throw Damaged{};
    }

    // The run ends where the last record read says it stands.
    void finish() {
        // Added before the checks below so that it too is held to the end point. These checks wait
        // for the last record because each record moves the end; checkpoint points only rise, so
        // the last one answers for the rest.
        if (pending_) recording_.checkpoints.push_back(*pending_);
        const auto& keys = recording_.keys;
        const auto& checkpoints = recording_.checkpoints;
        if (!keys.empty() && keys.back().point > recording_.end_point) throw Damaged{};
        if (!checkpoints.empty() && checkpoints.back().point > recording_.end_point)
            throw Damaged{};
    }

  private:
    static Checkpoint next_checkpoint(Reader& in, std::uint64_t point_before) {
        const std::uint64_t step = in.number();
        if (step == 0) throw Damaged{};
        return in.checkpoint(count_sum(point_before, step));
    }

    Recording& recording_;
    std::int64_t clock_seconds_;
    std::uint64_t key_point_ = 0;
    std::int64_t key_time_ = 0;
    std::uint64_t point_ = 0;  // the last checkpoint's
    std::optional<Checkpoint> pending_;
};

}  // namespace

Recording decode_recording(std::span<const std::uint8_t> bytes) {
    if (!looks_like_a_recording(bytes)) throw RecordingError("not a KORVANEX recording");
    // Low byte first, as written: bytes 2 and 1 would make version 258.
    const unsigned version = bytes[magic.size()] | (bytes[magic.size() + 1] << 8);
    if (version != Recording::format_version)
        throw RecordingError("a recording of format version " + std::to_string(version) +
                             "; this program replays version " +
                             std::to_string(Recording::format_version));
    try {
        RecordReader records(bytes);
        Recording recording;
        const auto start = records.next();
        if (!start) throw RecordingError("damaged: the file ends before the run's beginning");
        if (start->first != RecordKind::start) throw Damaged{};
        Reader start_body(start->second);
        read_start(start_body, recording);
        PartReader parts(recording);
        std::optional<RecordKind> last;
        // Allows one start record, at the front, and nothing after an end record. While last is
        // empty it equals no kind, so the first part passes.
        while (const auto record = records.next()) {
            if (record->first == RecordKind::start || last == RecordKind::end) throw Damaged{};
            Reader body(record->second);
            parts.read(body, record->first);
            last = record->first;
        }
        // A start record alone tells nothing of the run; this is what remains when the file was
        // cut within its first part.
        if (!last) throw RecordingError("damaged: the file ends before any of the run was kept");
        // Leftover bytes are accepted after a so-far record, as a part whose writing was cut
        // short, but an end record has to be the file's last byte for byte.
        if (last == RecordKind::end && !records.at_end()) throw Damaged{};
        parts.finish();
        recording.kept_to_the_end = last == RecordKind::end;
        return recording;
    } catch (const RecordReader::Mismatch&) {
        throw RecordingError("damaged: its contents do not match their check digests");
    } catch (const Damaged&) {
        throw RecordingError("damaged: its contents do not make a whole recording");
    }
}

}  // namespace platform
