#include "app/simulator.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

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
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    return options;
}

int run_simulator(const SimulatorOptions& options, std::ostream& errors) {
    platform::VirtualSetup setup;
    setup.machine.current_directory = options.directory;
    setup.machine.data_directory = options.data_directory;
    setup.clock_start = options.clock;
    try {
        if (options.keys) setup.keys = platform::parse_key_script(read_text_file(*options.keys));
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
    setup.until = options.until ? nanoseconds(*options.until) : until;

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

    platform::VirtualMachine machine(std::move(setup));
    game = GameState{};
    const std::optional<int> status = machine.run(korvanex_main);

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
    return result;
}
