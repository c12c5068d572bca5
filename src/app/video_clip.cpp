/*
 * Makes a video clip of a recorded game by replaying the recording twice. The first replay is a
 * survey that finds where the run ends, when the waves began and which tones sounded; with it the
 * places asked for become times, and the times a stretch of whole frames. The second replay hands
 * the screens of that stretch to the encoder, with sound built from the surveyed tones. The
 * encoder writes to a replacement file, which is committed only after it finishes without a
 * failure. Both replays use the one global game state, so they must follow each other. Refusals
 * are thrown, and make_video_clip turns them into a message and a status.
 */
#include "app/video_clip.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>

#include "app/clip_sound.h"
#include "app/recorded_game.h"
#include "app/replay_summary.h"
#include "app/video_encoder.h"
#include "platform/atomic_file.h"
#include "platform/host/framed_picture.h"
#include "platform/virtual/virtual_machine.h"
#include "recording/clip_frames.h"
#include "recording/recorded_files.h"
#include "recording/replayer.h"
#include "shell/start_up.h"
#include "state/game_state.h"

namespace {

// The 52 numbered waves in the game's own codes: wave 1 is 48, wave 30 is 77 and wave 52 is 99.
constexpr std::int32_t first_wave_code = 48, final_wave_code = 99;
constexpr std::uint64_t samples_a_frame =
    ClipSound::sample_rate / platform::ClipFrames::frames_per_second;
// The division must leave no remainder, or the sound would come out shorter than the pictures:
// 44100 samples over 48 frames would give 918 a frame and lose 36 every second.
static_assert(samples_a_frame * platform::ClipFrames::frames_per_second == ClipSound::sample_rate);

// The clip cannot be made: why, in one line, and the status.
struct ClipRefused {
    std::string why;
    // 2 when the clip cannot be made, 3 when a replay went out of step, as for a plain replay.
    int status = 2;
};

// A time of the machine as a player reads one: 4:12.34, or 1:02:03.50.
std::string clock_text(std::int64_t nanoseconds) {
    // Rounded before it is split, so that a carry reaches the minutes: 59.996 s becomes 6000
    // hundredths and reads 1:00.00, not 0:60.00.
    const std::int64_t hundredths = (nanoseconds + 5'000'000) / 10'000'000;
    const std::int64_t seconds = hundredths / 100, minutes = seconds / 60, hours = minutes / 60;
    char text[48];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes % 60), static_cast<long long>(seconds % 60),
                      static_cast<long long>(hundredths % 100));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(minutes),
                      static_cast<long long>(seconds % 60),
                      static_cast<long long>(hundredths % 100));
    return text;
}

// What a caller needs after the machine and the replayer are gone.
struct ReplayRun {
    platform::Replayer::Outcome outcome;
    std::string message;  // when it went out of step
    std::int64_t end;     // the machine's time at its end, or where it was stopped
};

// One replay of the recording on a virtual machine of its own, in a fresh directory holding the
// recorded state files, stopped at `until` when there is one; `in_front` puts the taps that
// watch it in front of the replay.
ReplayRun replay(platform::Recording recording, const std::filesystem::path& data_directory,
                 std::optional<std::int64_t> until, std::vector<platform::TraceEvent>* events,
                 const std::function<platform::RunTap*(platform::RunTap* replayer)>& in_front) {
    // The program, the state files and the calendar start are all taken from the recording before
    // it is moved into the replayer below.
    const std::function<void()> program = recorded_program(recording);
    const platform::ReplayDirectory directory(recording.state_files, state_file_names());
    platform::VirtualSetup setup;
    setup.machine.current_directory = directory.path();
    setup.machine.data_directory = data_directory;
    setup.clock_start = recording.calendar_start;
    setup.until = until;
    setup.trace_events = events;
    platform::Replayer replayer(std::move(recording), game_state_digests());
    // Declared after the directory and the replayer, so it is destroyed before them: it uses both.
    platform::VirtualMachine machine(std::move(setup));
    // The taps that in_front builds belong to the caller but are given a pointer to this local
    // replayer. Afterwards the caller may read what they gathered, but must not run them again.
    machine.attach_tap(in_front(&replayer));
    // The second replay would otherwise start from what the first one left in the global.
    game = GameState{};
    machine.run(program);
    return {replayer.outcome(), replayer.message() + recording_version_note(replayer.recording()),
            machine.now()};
}

// What the first replay found: where it ended, where each wave began, and every tone.
struct Survey {
    std::int64_t end = 0;
    bool to_the_end = false;  // it reached the recording's end (else it was stopped first)
    std::vector<ReplaySummary::Wave> waves;
    std::vector<ClipSound::Tone> tones;
};

// Runs the first replay with only a summary in front. The recording is copied for it, because the
// caller still needs it for the second replay.
Survey survey(const platform::Recording& recording, const SimulatorOptions& options,
              std::optional<std::int64_t> until) {
    std::vector<platform::TraceEvent> events;
    std::optional<ReplaySummary> summary;
    const ReplayRun run = replay(recording, options.data_directory, until, &events,
                                 [&](platform::RunTap* inner) { return &summary.emplace(inner); });
    // Checked before anything is kept: the times of a replay that left its recording would point
    // at the wrong places.
    if (run.outcome == platform::Replayer::Outcome::out_of_step)
        throw ClipRefused{options.replay->string() + ": " + run.message, 3};
    Survey found;
    found.end = run.end;
    // A replay stopped at `until` is not exact, so its end is just the stop time and says nothing
    // about the recording's length.
    found.to_the_end = run.outcome == platform::Replayer::Outcome::exact;
    found.waves = summary->waves();
    // The trace holds other kinds of event too; the sound needs only when each tone came and its
    // frequency.
    for (const platform::TraceEvent& event : events)
        if (event.kind == platform::TraceEvent::Kind::tone)
            found.tones.push_back({event.time, event.frequency});
    return found;
}

// The machine's time of a place in the recording.
std::int64_t time_of(const platform::ReplayPosition& place, const std::string& option,
                     const std::string& text, const Survey& survey) {
    // A place holds either seconds or a wave. Seconds need nothing from the survey, and the code
    // below relies on the wave being there.
    if (place.seconds) return std::llround(*place.seconds * 1e9);
    // Waves count from 1, so wave:30 looks for code 48 + 30 - 1 = 77.
    const std::int32_t code = first_wave_code + *place.wave - 1;
    // Stays 0 when no numbered wave was played, which picks the other wording of the refusal.
    std::int32_t furthest = 0;
    for (const ReplaySummary::Wave& wave : survey.waves) {
        // The first entry with the code wins, should a wave appear more than once.
        if (wave.code == code) return wave.began;
        // Codes outside the range are no numbered waves and must not count as the furthest one
        // reached.
        if (wave.code >= first_wave_code && wave.code <= final_wave_code)
            furthest = std::max(furthest, wave.code - first_wave_code + 1);
    }
    throw ClipRefused{option + " " + text + ": the recording never reaches wave " +
                      std::to_string(*place.wave) +
                      (furthest ? " (its furthest is wave " + std::to_string(furthest) + ")"
                                : " (it plays none of the 52 waves)")};
}

// A start time and a count of frames. The end is worked out from them, so it always falls on a
// frame boundary counted from the start.
struct Stretch {
    std::int64_t start = 0;
    std::uint64_t frames = 0;
    std::int64_t end() const {
        return start + static_cast<std::int64_t>(frames) * platform::ClipFrames::frame_length;
    }
};

// Where the stretch lies: from its start up to its end, in whole frames (the last one may
// reach a little past the end).
Stretch find_stretch(const VideoClipOptions& clip, const Survey& survey) {
    // Without --from the stretch begins at time 0, and without --to it ends where the survey did.
    const std::int64_t from = clip.from ? time_of(*clip.from, "--from", clip.from_text, survey) : 0;
    const std::int64_t to = clip.to ? time_of(*clip.to, "--to", clip.to_text, survey) : survey.end;
    const std::string named = "the stretch from " + (clip.from ? clip.from_text : "the start") +
                              " to " + (clip.to ? clip.to_text : "the end");
    // The survey's end may be used to refuse a place only when it is the recording's end. With a
    // recording of 100 s, --to 120 surveys all of it and is refused; --to 60 stops the survey at
    // 60 s, and that end proves nothing.
    const bool past_the_end = to > survey.end && survey.to_the_end;
    if (past_the_end || (from >= survey.end && survey.to_the_end))
        throw ClipRefused{named + " is not in the recording, which ends at " +
                          clock_text(survey.end)};
    // Also catches places in the wrong order, such as a --from wave that begins after the --to
    // time.
    if (from >= to) throw ClipRefused{named + " is empty"};
    const std::int64_t length = to - from;
    // Rounds up: a stretch of exactly two frame lengths gives 2 frames, and one nanosecond more
    // gives 3.
    return {from, static_cast<std::uint64_t>((length + platform::ClipFrames::frame_length - 1) /
                                             platform::ClipFrames::frame_length)};
}

// Where the first replay can stop: at the stretch's end when that is a time and every place is
// a time; else the waves are to be found, and the recording's end.
std::optional<std::int64_t> survey_until(const VideoClipOptions& clip) {
    // A missing --to counts as no time, because the recording's end is then still to be found; a
    // missing --from is simply 0.
    const bool times = (!clip.from || clip.from->seconds) && clip.to && clip.to->seconds;
    if (!times) return std::nullopt;
    return std::llround(*clip.to->seconds * 1e9);
}

// A line on a terminal that says how far the clip has come; nothing elsewhere.
class Progress {
  public:
    // The terminal test looks at standard error, so it says something about `errors` only when
    // that is the very same stream; hence the comparison of addresses.
    Progress(std::ostream& errors, std::string name, std::uint64_t frames)
        : errors_(errors),
          name_(std::move(name)),
          frames_(frames),
          shown_(&errors == &std::cerr && ::isatty(STDERR_FILENO)) {}
    // Wipes the unfinished line. When encoding throws, this runs before make_video_clip prints the
    // reason, so the message starts on a clear line.
    ~Progress() {
        if (drawn_) errors_ << "\r\033[K" << std::flush;
    }

    void frame_made(std::uint64_t made) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        // Draws at most five times a second, but never skips the first call or the last frame.
        if (drawn_ && now - last_ < std::chrono::milliseconds(200) && made < frames_) return;
        last_ = now;
        drawn_ = true;
        char line[160];
        const double fps = platform::ClipFrames::frames_per_second;
        // The name is cut at 100 characters to keep the line within its buffer. For the percentage
        // 150 of 600 frames give 25, and the divisor is held at 1 or more so that a count of 0
        // cannot divide by zero.
        std::snprintf(line, sizeof line, "\rkorvanex-sim: making %.100s: %.1f s of %.1f s (%d%%)",
                      name_.c_str(), static_cast<double>(made) / fps,
                      static_cast<double>(frames_) / fps,
                      static_cast<int>(100 * made / std::max<std::uint64_t>(frames_, 1)));
        // The line began with a carriage return and so overwrites the one before; the escape
        // clears what a longer line left at its end.
        errors_ << line << "\033[K" << std::flush;
    }

  private:
    std::ostream& errors_;
    std::string name_;
    std::uint64_t frames_;
    bool shown_;
    bool drawn_ = false;
    // Has no meaning until drawn_ is true, which is why frame_made tests that first.
    std::chrono::steady_clock::time_point last_;
};

VideoFormat video_format(const VideoClipOptions& clip) {
    VideoFormat format;
    format.container = clip.mp4 ? VideoContainer::mp4 : VideoContainer::webm;
    format.width = clip.width;
    format.height = clip.height;
    // Both rates come from the classes that make the frames and the sound, so the format cannot
    // disagree with what the encoder is fed.
    format.frames_per_second = platform::ClipFrames::frames_per_second;
    format.sample_rate = ClipSound::sample_rate;
    format.lossless = clip.lossless;
    return format;
}

std::filesystem::path folder_of(const std::filesystem::path& file) {
    // A bare name such as "clip.webm" has an empty parent path, which is no directory to ask
    // about, so "." stands in for it.
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// Called before the recording is loaded, so that a wrong place is refused at once and not after a
// whole replay.
void check_place(const std::filesystem::path& file) {
    const std::filesystem::path folder = folder_of(file);
    // Filled in by the calls below so that they do not throw; a folder that cannot be examined
    // counts as no directory.
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        throw ClipRefused{"--video " + file.string() + " cannot be written: it is a directory"};
    if (!std::filesystem::is_directory(folder, error))
        throw ClipRefused{"--video " + file.string() + " cannot be written: " +
                          (std::filesystem::exists(folder, error)
                               ? folder.string() + " is not a directory"
                               : "there is no directory " + folder.string())};
}

// The second replay: each frame of the stretch to ffmpeg, and the stretch's sound beside them,
// into `output`.
void encode_stretch(platform::Recording recording, const SimulatorOptions& options,
                    const Survey& found, const Stretch& stretch, int output, std::ostream& errors) {
    const VideoClipOptions& clip = options.video;
    // As long as the pictures to the sample: each frame brings samples_a_frame of them. Declared
    // before the encoder, whose callback refers to it and so must not outlive it.
    ClipSound sound(found.tones, stretch.start, stretch.frames * samples_a_frame);
    // Optional so that it can be built inside the try block and still be used after it.
    std::optional<VideoEncoder> encoder;
    try {
        encoder.emplace(video_format(clip), output, [&sound] { return sound.next(); });
    } catch (const VideoEncoderError& error) {
        // A missing program gets a message that says what to install; other failures pass on the
        // encoder's own words.
        if (error.missing())
            throw ClipRefused{"--video needs the ffmpeg program (Debian's package ffmpeg): " +
                              std::string(error.what())};
        throw ClipRefused{error.what()};
    }

    platform::FramedPicture picture(clip.width, clip.height);
    Progress progress(errors, clip.file->filename().string(), stretch.frames);
    std::uint64_t made = 0;
    // Called for the frames of the stretch. It returns false once the encoder takes no more, and
    // counts as made only the frames it accepted.
    const auto take_frame = [&](const platform::Screen& screen) {
        picture.update(screen);
        if (!encoder->add_frame(picture.bytes())) return false;
        progress.frame_made(++made);
        return true;
    };
    // The replay goes on no further than the stretch; the last screen of a recording that ends
    // inside the stretch's last frame stays to its end.
    std::optional<platform::ClipFrames> frames;
    // Stops at the stretch's end, except when the recording is known to end there or before. If it
    // ends at 10.00 s and the last frame reaches to 10.01 s, no stop is set and the replay ends by
    // itself.
    const std::optional<std::int64_t> until = !found.to_the_end || stretch.end() < found.end
                                                  ? std::optional(stretch.end())
                                                  : std::nullopt;
    const ReplayRun run = replay(
        std::move(recording), options.data_directory, until, nullptr, [&](platform::RunTap* inner) {
            // Kept in an optional outside the call, since `replay` is given only a pointer to it.
            return &frames.emplace(stretch.start, stretch.frames, take_frame, inner);
        });
    // Looked at before the encoder is finished: frames of a run that left its recording must not
    // become a clip.
    if (run.outcome == platform::Replayer::Outcome::out_of_step)
        throw ClipRefused{options.replay->string() + ": " + run.message, 3};
    // Has to follow the last frame. It returns the reason as text, and an empty text means
    // success.
    const std::string failure = encoder->finish();
    if (!failure.empty()) throw ClipRefused{"cannot make " + clip.file->string() + ": " + failure};
}

// Goes from the cheap checks to the costly work, and opens the output only once the stretch is
// known, so a refused stretch does not touch the destination.
int make_clip(const SimulatorOptions& options, std::ostream& errors) {
    const std::filesystem::path& file = *options.video.file;
    check_place(file);
    platform::Recording recording = platform::load_recording(*options.replay);
    const std::string warning = data_files_warning(recording, options.data_directory);
    if (!warning.empty()) errors << "korvanex-sim: " << warning << "\n";
    // Lends the recording, which is still needed below.
    const Survey found = survey(recording, options, survey_until(options.video));
    const Stretch stretch = find_stretch(options.video, found);

    // A kill while an earlier clip was made left its temporary.
    platform::remove_stale_temporaries(folder_of(file), file.filename().string());
    platform::FileReplacement output(file);
    if (output.descriptor() < 0)
        throw ClipRefused{"--video " + file.string() +
                          " cannot be written: " + std::strerror(errno)};
    // The last use of the recording, so it is moved. An exception from here skips the commit
    // below.
    encode_stretch(std::move(recording), options, found, stretch, output.descriptor(), errors);
    if (!output.commit()) throw ClipRefused{"cannot write " + file.string()};
    return 0;
}

}  // namespace

void check_video_clip_options(const SimulatorOptions& options) {
    const VideoClipOptions& clip = options.video;
    // Without --video the clip's other options would have no effect, so the first one found is
    // refused, not ignored.
    if (!clip.file) {
        const std::pair<bool, const char*> given[] = {{clip.from.has_value(), "--from"},
                                                      {clip.to.has_value(), "--to"},
                                                      {clip.size_given, "--video-size"},
                                                      {clip.lossless, "--video-lossless"}};
        for (const auto& [there, name] : given)
            if (there) throw UsageError(std::string(name) + " is of a --video");
        return;
    }
    // --keys and --record need no mention here: parse_simulator_options has already refused them
    // beside a --replay.
    if (!options.replay) throw UsageError("--video makes a clip of a --replay");
    // The clip does its own two replays and fills none of these outputs, and --to sets its end in
    // place of --until.
    if (!options.shots.empty() || options.trace || options.wav || options.frames ||
        options.summary || options.until)
        throw UsageError(
            "--video makes its clip alone: no --shot, --trace, --wav, --frames, --summary or "
            "--until with it");
}

int make_video_clip(const SimulatorOptions& options, std::ostream& errors) {
    try {
        return make_clip(options, errors);
    } catch (const ClipRefused& refused) {
        // ClipRefused is no std::exception, so it needs its own handler; it alone carries a
        // status, while everything else gives 2.
        errors << "korvanex-sim: " << refused.why << "\n";
        return refused.status;
    } catch (const std::exception& error) {
        errors << "korvanex-sim: " << error.what() << "\n";
        return 2;
    }
}
