/*
 * Turns the command line of the simulator into options and carries out one run on a virtual
 * machine. Parsing looks each option up in a table, then checks which ones may stand together. A
 * run has three stages: a set-up whose failures end with status 2, the program itself under a
 * chain of taps, and the writing of the outputs with the choice of exit status. A recorder or a
 * replayer sits innermost in that chain, and the summary and the frame writer wrap it. The game's
 * state is a global that is reset before the program starts, so two runs cannot overlap in one
 * process.
 */
#include "app/simulator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "app/option_folders.h"
#include "app/recorded_game.h"
#include "app/replay_summary.h"
#include "app/video_clip.h"
#include "platform/atomic_file.h"
#include "platform/host/png_file.h"
#include "platform/virtual/virtual_machine.h"
#include "recording/frame_writer.h"
#include "recording/recorded_files.h"
#include "recording/recorder.h"
#include "recording/replayer.h"
#include "shell/outer_loop.h"
#include "shell/start_up.h"
#include "state/game_state.h"

namespace {

// The virtual clock counts nanoseconds in 64 bits. A stop or a screenshot is at most 2^62 of
// them (146 years) away, which leaves the clock room to run a frame past it.
constexpr double furthest_nanoseconds = 4611686018427387904.0;

// from_chars ignores the locale and skips no leading space. The end pointer must reach the end of
// the text, so "12" and "1e3" give 12 and 1000 while "12s" is refused.
double parse_seconds(const std::string& text, const std::string& option) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reads "inf" and "nan" as numbers without an error, hence the separate finite
    // test. Empty text is an error of its own.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0)
        throw UsageError(option + " takes a number of seconds, not '" + text + "'");
    // Checked while the value is still a double, because the later conversion to 64-bit
    // nanoseconds has no bound of its own. The message names 4611686018 seconds as the limit.
    if (value * 1e9 > furthest_nanoseconds)
        throw UsageError(option + " takes a time the virtual clock reaches (at most " +
                         std::to_string(static_cast<long long>(furthest_nanoseconds / 1e9)) +
                         " seconds), not '" + text + "'");
    return value;
}

// Rounds rather than cuts, so a decimal fraction that a double holds slightly too low does not
// lose a nanosecond. The argument must have passed parse_seconds, or the result may not fit.
std::int64_t nanoseconds(double seconds) {
    return std::llround(seconds * 1e9);
}

// Larger than any key script a person or a tool writes: a bigger file is not one.
constexpr std::size_t largest_key_script = 16u << 20;

// The whole of a key script: a regular file of at most `largest_key_script` bytes, refused with
// the cause otherwise (a device or a pipe could give bytes for ever, or none).
std::string read_key_script(const std::filesystem::path& path) {
    // The start of every refusal below; each one adds only its cause.
    const std::string refused = "--keys " + path.string() + " cannot be read: ";
    // Not blocking, so that a pipe with no writer is refused rather than waited on.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // Copied at once, since building the message may itself change errno.
        const int error = errno;
        throw UsageError(refused + (error == ENOENT   ? "there is no such file"
                                    : error == EACCES ? "no permission to read it"
                                    : error == ELOOP  ? "a loop of symbolic links"
                                                      : std::strerror(error)));
    }
    struct stat status {};
    // Asked of the open descriptor and not of the path, so the file that is checked is the one
    // that is read. A failed fstat counts as not regular.
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    // Closes the descriptor and hands back the exception for the caller to throw, so nothing may
    // read from the descriptor after a call.
    const auto too_big = [&](std::uintmax_t size) {
        ::close(descriptor);
        return UsageError(refused + "it is " + std::to_string(size) +
                          " bytes, more than a key script holds (at most " +
                          std::to_string(largest_key_script) + ")");
    };
    if (!regular) {
        ::close(descriptor);
        throw UsageError(
            refused + (S_ISDIR(status.st_mode) ? "it is a directory" : "it is not a regular file"));
    }
    // Refuses by the stated size first, before any of a huge file is read.
    if (static_cast<std::uintmax_t>(status.st_size) > largest_key_script)
        throw too_big(static_cast<std::uintmax_t>(status.st_size));
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        // A signal came before any byte was read: nothing is lost, and the read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(descriptor);
            throw UsageError(refused + std::strerror(error));
        }
        if (got == 0) break;
        // The text was within the bound before this, so it passes the bound by at most one chunk
        // (4096 bytes) before the check below refuses it.
        text.append(chunk, static_cast<std::size_t>(got));
        // A file that grows while it is read is held to the same bound.
        if (text.size() > largest_key_script) throw too_big(text.size());
    }
    ::close(descriptor);
    return text;
}

using OptionReader = void (*)(const std::string& value, SimulatorOptions& options);

// One row of the option table. The readers capture nothing, which lets a lambda become a plain
// function pointer and the table be constexpr.
struct SimulatorOption {
    const char* name;
    OptionReader read;
};

// Each option here takes exactly one value; the one without a value, --summary, and the clip's
// options are handled in parse_simulator_options. An option given twice keeps its last value,
// except --shot, which adds another screenshot each time.
constexpr SimulatorOption simulator_options[] = {
    {"--dir", [](const std::string& value, SimulatorOptions& o) { o.directory = value; }},
    {"--clock",
     [](const std::string& value, SimulatorOptions& o) {
         const double seconds = parse_seconds(value, "--clock");
         // 1.5 is refused for its fraction, and 4000000000 is the last value taken. The cast below
         // is therefore exact.
         if (seconds != std::floor(seconds) || seconds > 4e9)
             throw UsageError("--clock takes whole seconds since 1970");
         o.clock = static_cast<std::int64_t>(seconds);
     }},
    {"--keys", [](const std::string& value, SimulatorOptions& o) { o.keys = value; }},
    {"--until", [](const std::string& value,
                   SimulatorOptions& o) { o.until = parse_seconds(value, "--until"); }},
    {"--shot",
     [](const std::string& value, SimulatorOptions& o) {
         // The first colon divides the value, so the file name may hold more of them:
         // "2.5:out:1.png" is 2.5 seconds and "out:1.png". An empty name is refused here, an empty
         // time by parse_seconds.
         const std::size_t colon = value.find(':');
         if (colon == std::string::npos || colon + 1 == value.size())
             throw UsageError("--shot takes SECONDS:FILE.png");
         o.shots.emplace_back(parse_seconds(value.substr(0, colon), "--shot"),
                              value.substr(colon + 1));
     }},
    {"--trace", [](const std::string& value, SimulatorOptions& o) { o.trace = value; }},
    {"--wav", [](const std::string& value, SimulatorOptions& o) { o.wav = value; }},
    {"--record", [](const std::string& value, SimulatorOptions& o) { o.record = value; }},
    {"--replay", [](const std::string& value, SimulatorOptions& o) { o.replay = value; }},
    {"--frames", [](const std::string& value, SimulatorOptions& o) { o.frames = value; }},
};

// Writes the file whole by a temporary file and a rename: nothing planted at its name (a
// symbolic link, say) is followed, and a run cut short leaves no half of it.
bool write_output(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    return platform::replace_file(path, bytes);
}

bool write_output(const std::filesystem::path& path, std::string_view text) {
    // The braced pointer and size can only form the span, so this calls the overload above and not
    // itself.
    return write_output(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Each output file given, with its option.
std::vector<std::pair<std::string, const std::filesystem::path*>> outputs(
    const SimulatorOptions& options) {
    // The pointers lead into `options`, so the list must not outlive it.
    std::vector<std::pair<std::string, const std::filesystem::path*>> files;
    // Bound by reference: a copy here would leave the list pointing at a path that is gone after
    // each step.
    for (const auto& [seconds, file] : options.shots)
        files.emplace_back("--shot", &file);
    const std::pair<const char*, const std::optional<std::filesystem::path>*> named[] = {
        {"--trace", &options.trace}, {"--wav", &options.wav}, {"--record", &options.record}};
    // Each entry points to an optional, so the first star reaches the optional and the second the
    // path in it.
    for (const auto& [option, file] : named)
        if (*file) files.emplace_back(option, &**file);
    return files;
}

// The folder the frames go into, made when it is not there (in a folder that is).
void make_frames_directory(const std::filesystem::path& directory) {
    if (const std::string refusal = output_place_refusal("--frames", directory, "made");
        !refusal.empty())
        throw UsageError(refusal);
    // With an error code the calls below report failure by their result and do not throw, so the
    // refusal can name the option.
    std::error_code error;
    const bool there = std::filesystem::exists(directory, error);
    if (there && !std::filesystem::is_directory(directory, error))
        throw UsageError("--frames " + directory.string() +
                         " cannot be made: it is not a directory");
    // create_directory makes one level only, so the parent must already exist.
    if (!there && !std::filesystem::create_directory(directory, error))
        throw UsageError("--frames " + directory.string() + " cannot be made: " + error.message());
}

}  // namespace

// Walks the arguments once from left to right and throws UsageError at the first one it cannot
// take.
SimulatorOptions parse_simulator_options(const std::vector<std::string>& arguments) {
    SimulatorOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // The clip's options are tried first, and an argument taken there never reaches the table.
        if (read_video_clip_option(arguments, i, options.video)) continue;
        const std::string& name = arguments[i];
        if (name == "--summary") {
            options.summary = true;
            continue;
        }
        // Names match exactly: there are no shortened forms and no "--name=value".
        const auto option = std::find_if(std::begin(simulator_options), std::end(simulator_options),
                                         [&](const SimulatorOption& o) { return name == o.name; });
        if (option == std::end(simulator_options)) throw UsageError("unknown option " + name);
        if (i + 1 >= arguments.size()) throw UsageError(name + " needs a value");
        // The next argument is the value whatever it looks like: in "--keys --until" the key
        // script is a file called "--until". The increment keeps the loop from reading the value
        // as an option.
        option->read(arguments[++i], options);
    }
    // Which options go together is checked only after the last argument, so their order on the
    // command line does not matter.
    if (options.replay && (options.keys || options.record))
        throw UsageError("--replay takes its keys from the recording: no --keys or --record");
    if (options.summary && !options.replay) throw UsageError("--summary is of a --replay");
    check_video_clip_options(options);
    return options;
}

int run_simulator(const SimulatorOptions& options, std::ostream& errors) {
    return run_simulator(options, errors, std::cout);
}

int run_simulator(const SimulatorOptions& options, std::ostream& errors, std::ostream& output) {
    // A clip does its own set-up and replays, and uses nothing that is prepared below.
    if (options.video.file) return make_video_clip(options, errors);
    platform::VirtualSetup setup;
    setup.machine.current_directory = options.directory;
    setup.machine.data_directory = options.data_directory;
    setup.clock_start = options.clock;
    std::optional<platform::Recording> recorded;
    // Declared outside the try block because the machine works in this directory until the run is
    // over.
    std::optional<platform::ReplayDirectory> replay_directory;
    std::function<void()> program = game_main;
    try {
        if (const std::string refusal = working_folder_refusal("--dir", options.directory);
            !refusal.empty())
            throw UsageError(refusal);
        if (options.keys) setup.keys = platform::parse_key_script(read_key_script(*options.keys));
        // A replay brings its own program, starting files and calendar time, which take the place
        // of --dir and --clock. The folder from --dir has still been checked above.
        if (options.replay) {
            recorded = platform::load_recording(*options.replay);
            program = recorded_program(*recorded);
            replay_directory.emplace(recorded->state_files, state_file_names());
            setup.machine.current_directory = replay_directory->path();
            setup.clock_start = recorded->calendar_start;
            // Only a warning: the replay goes on, and comes out as exact or out of step by itself.
            const std::string warning = data_files_warning(*recorded, options.data_directory);
            if (!warning.empty()) errors << "korvanex-sim: " << warning << "\n";
        }
        // Refused before the run rather than after it.
        for (const auto& [option, file] : outputs(options))
            if (const std::string refusal = output_place_refusal(option, *file); !refusal.empty())
                throw UsageError(refusal);
        // What a simulator killed while it wrote the recording left beside it.
        if (options.record)
            platform::remove_stale_temporaries(options.record->has_parent_path()
                                                   ? options.record->parent_path()
                                                   : std::filesystem::path("."),
                                               options.record->filename());
        // The last step of the set-up, so that a refusal above does not leave a new directory
        // behind.
        if (options.frames) make_frames_directory(*options.frames);
    } catch (const std::exception& error) {
        errors << "korvanex-sim: " << error.what() << "\n";
        return 2;
    }

    // The default stop is one second after the last key, or the latest screenshot if that is
    // later. Keys that end at 3 s with a shot at 10 s stop at 10 s; with neither keys nor shots
    // the run stops at 1 s.
    std::int64_t until = setup.keys.empty() ? 0 : setup.keys.back().time;
    until += 1'000'000'000;
    for (const auto& [seconds, file] : options.shots) {
        setup.screenshots.push_back({nanoseconds(seconds), file});
        until = std::max(until, nanoseconds(seconds));
    }
    // A replay runs to the recording's end by itself.
    if (options.until)
        setup.until = nanoseconds(*options.until);
    else if (!recorded)
        setup.until = until;

    // Kept until the end and written whole, as every output is.
    std::ostringstream trace;
    // The machine writes into this local stream, which is declared before the machine and so
    // outlives it.
    if (options.trace) setup.trace = &trace;
    setup.record_speaker = options.wav.has_value();

    std::optional<platform::Recorder> recorder;
    std::optional<platform::Replayer> replayer;
    // The outermost tap so far. Each layer below is given the old value and then takes its place,
    // so the order of these blocks is the order of the chain; in a plain run it stays null.
    platform::RunTap* tap = nullptr;
    if (recorded) {
        // The recording moves into the replayer here; from now on it is read through
        // replayer->recording().
        tap = &replayer.emplace(std::move(*recorded), game_state_digests());
    } else if (options.record) {
        // Takes the clock from `setup`, so it has to come before `setup` is moved into the
        // machine.
        tap = &recorder.emplace(
            recording_start(platform::RecordedMachine::virtual_machine, setup.clock_start,
                            options.directory, options.data_directory),
            game_state_digests());
    }
    std::optional<ReplaySummary> summary;
    if (options.summary) tap = &summary.emplace(tap);
    std::optional<platform::FrameWriter> frames;
    if (options.frames) tap = &frames.emplace(*options.frames, tap);

    platform::VirtualMachine machine(std::move(setup));
    machine.attach_tap(tap);
    // Without this a second run in the same process would start from the state the first one left.
    game = GameState{};
    const std::optional<int> status = machine.run(program);

    // A failed output turns this into 2, yet the outputs after it are still tried, so one bad path
    // does not cost the others.
    int result = status.value_or(0);
    for (const auto& [shot, image] : machine.screenshots())
        if (const auto png = platform::png_bytes(image);
            png.empty() || !write_output(shot.file, png)) {
            errors << "korvanex-sim: cannot write " << shot.file.string() << "\n";
            result = 2;
        }
    // A notice only, which leaves the status alone. With three shots asked for and one taken, it
    // says that two were not yet due.
    if (machine.screenshots().size() < options.shots.size())
        errors << "korvanex-sim: the program ended before "
               << options.shots.size() - machine.screenshots().size()
               << " of the screenshots were due\n";
    if (options.wav &&
        !platform::write_wav(*options.wav, machine.speaker_recording().render(machine.now()),
                             platform::SpeakerRecording::sample_rate)) {
        errors << "korvanex-sim: cannot write " << options.wav->string() << "\n";
        result = 2;
    }
    if (frames && !frames->ok()) {
        errors << "korvanex-sim: cannot write the frames into " << options.frames->string() << "\n";
        result = 2;
    }
    if (options.trace && !write_output(*options.trace, trace.view())) {
        errors << "korvanex-sim: cannot write " << options.trace->string() << "\n";
        result = 2;
    }
    if (recorder && !platform::save_recording(*options.record, recorder->recording())) {
        errors << "korvanex-sim: cannot write " << options.record->string() << "\n";
        result = 2;
    }
    if (replayer) {
        // A replay is judged by how closely it followed the recording, and the program's own exit
        // status goes only into the summary.
        const bool out_of_step = replayer->outcome() == platform::Replayer::Outcome::out_of_step;
        // Written before the out-of-step return below, so a replay that went wrong still gives its
        // summary, with `exact` false.
        if (summary) {
            ReplaySummary::Reached reached;
            reached.frames = replayer->frames();
            reached.delay_units = replayer->pace().delay_units;
            reached.exit_status = status;
            reached.checkpoints_compared = replayer->checkpoints_compared();
            reached.exact = replayer->outcome() == platform::Replayer::Outcome::exact;
            output << summary->json(replayer->recording(), reached) << "\n";
        }
        // Comes before the check for 2: a replay out of step gives 3 even when an output also
        // failed.
        if (out_of_step) {
            errors << "korvanex-sim: " << options.replay->string() << ": " << replayer->message()
                   << recording_version_note(replayer->recording()) << "\n";
            return 3;
        }
        // A replayed program that ended with status 1 gives 0 here, because its status is part of
        // what was replayed.
        if (result == 2) return result;
        return 0;
    }
    return result;
}
