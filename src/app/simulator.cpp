#include "app/simulator.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "app/recorded_game.h"
#include "app/replay_summary.h"
#include "platform/recording/frame_writer.h"
#include "platform/recording/recorded_files.h"
#include "platform/recording/recorder.h"
#include "platform/recording/replayer.h"
#include "platform/virtual/virtual_machine.h"
#include "shell/korvanex.h"
#include "state/game_state.h"

namespace {

double parse_seconds(const std::string& text, const std::string& option) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0)
        throw UsageError(option + " takes a number of seconds, not '" + text + "'");
    return value;
}

std::int64_t nanoseconds(double seconds) {
    return std::llround(seconds * 1e9);
}

std::string read_text_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

SimulatorOptions parse_simulator_options(const std::vector<std::string>& arguments) {
    SimulatorOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--summary") {
            options.summary = true;
            continue;
        }
        if (i + 1 >= arguments.size()) throw UsageError(option + " needs a value");
        const std::string& value = arguments[++i];
        if (option == "--dir") {
            options.directory = value;
        } else if (option == "--clock") {
            const double seconds = parse_seconds(value, option);
            if (seconds != std::floor(seconds) || seconds > 4e9)
                throw UsageError("--clock takes whole seconds since 1970");
            options.clock = static_cast<std::int64_t>(seconds);
        } else if (option == "--keys") {
            options.keys = value;
        } else if (option == "--until") {
            options.until = parse_seconds(value, option);
        } else if (option == "--shot") {
            const std::size_t colon = value.find(':');
            if (colon == std::string::npos || colon + 1 == value.size())
                throw UsageError("--shot takes SECONDS:FILE.png");
            options.shots.emplace_back(parse_seconds(value.substr(0, colon), option),
                                       value.substr(colon + 1));
        } else if (option == "--trace") {
            options.trace = value;
        } else if (option == "--wav") {
            options.wav = value;
        } else if (option == "--record") {
            options.record = value;
        } else if (option == "--replay") {
            options.replay = value;
        } else if (option == "--frames") {
            options.frames = value;
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    if (options.replay && (options.keys || options.record))
        throw UsageError("--replay takes its keys from the recording: no --keys or --record");
    if (options.summary && !options.replay) throw UsageError("--summary is of a --replay");
    return options;
}

int run_simulator(const SimulatorOptions& options, std::ostream& errors) {
    return run_simulator(options, errors, std::cout);
}

int run_simulator(const SimulatorOptions& options, std::ostream& errors, std::ostream& output) {
    platform::VirtualSetup setup;
    setup.machine.current_directory = options.directory;
    setup.machine.data_directory = options.data_directory;
    setup.clock_start = options.clock;
    std::optional<platform::Recording> recorded;
    std::optional<platform::ReplayDirectory> replay_directory;
    std::function<void()> program = korvanex_main;
    try {
        if (options.keys) setup.keys = platform::parse_key_script(read_text_file(*options.keys));
        if (options.replay) {
            recorded = platform::load_recording(*options.replay);
            program = recorded_program(*recorded);
            replay_directory.emplace(recorded->state_files);
            setup.machine.current_directory = replay_directory->path();
            setup.clock_start = recorded->calendar_start;
            const std::string warning = data_files_warning(*recorded, options.data_directory);
            if (!warning.empty()) errors << "korvanex-sim: " << warning << "\n";
        }
        if (options.frames) std::filesystem::create_directories(*options.frames);
    } catch (const std::exception& error) {
        errors << "korvanex-sim: " << error.what() << "\n";
        return 2;
    }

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

    std::ofstream trace;
    if (options.trace) {
        trace.open(*options.trace);
        if (!trace) {
            errors << "korvanex-sim: cannot write " << options.trace->string() << "\n";
            return 2;
        }
        setup.trace = &trace;
    }
    setup.record_speaker = options.wav.has_value();

    std::optional<platform::Recorder> recorder;
    std::optional<platform::Replayer> replayer;
    platform::RunTap* tap = nullptr;
    if (recorded) {
        tap = &replayer.emplace(std::move(*recorded), game_state_digests());
    } else if (options.record) {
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
    game = GameState{};
    const std::optional<int> status = machine.run(program);

    int result = status.value_or(0);
    for (const auto& [shot, image] : machine.screenshots())
        if (!platform::write_png(shot.file, image)) {
            errors << "korvanex-sim: cannot write " << shot.file.string() << "\n";
            result = 2;
        }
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
    if (recorder && !platform::save_recording(*options.record, recorder->recording())) {
        errors << "korvanex-sim: cannot write " << options.record->string() << "\n";
        result = 2;
    }
    if (replayer) {
        const bool out_of_step = replayer->outcome() == platform::Replayer::Outcome::out_of_step;
        if (summary)
            output << summary->json(replayer->recording(), replayer->frames(),
                                    static_cast<double>(machine.now()) / 1e9,
                                    replayer->outcome() == platform::Replayer::Outcome::exact)
                   << "\n";
        if (out_of_step) {
            errors << "korvanex-sim: " << options.replay->string() << ": " << replayer->message()
                   << recording_version_note(replayer->recording()) << "\n";
            return 3;
        }
        if (result == 2) return result;
        return 0;
    }
    return result;
}
