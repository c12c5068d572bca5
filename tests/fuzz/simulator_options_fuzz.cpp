// korvanex-sim's command line. Any arguments are taken, or refused with a reason that names the
// option at fault; what is taken reads back as given, the last of each option (every
// screenshot, in order), and no time taken is one the virtual clock cannot reach; a clip's
// options come only with a --video of a --replay, and a --video with no other output. And a
// time made from any 64 bits is taken exactly when it is one the clock reaches, as that number.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/simulator.h"
#include "fuzz_support.h"

namespace {

constexpr double furthest_nanoseconds = 4611686018427387904.0;  // 2^62

bool reachable(double seconds) {
    return std::isfinite(seconds) && seconds >= 0 && seconds * 1e9 <= furthest_nanoseconds;
}

constexpr std::string_view option_names[] = {
    "--dir",  "--clock",  "--keys",       "--until",         "--shot",    "--trace",
    "--wav",  "--record", "--replay",     "--frames",        "--summary", "--video",
    "--from", "--to",     "--video-size", "--video-lossless"};

// The options that take no value.
bool is_flag(const std::string& argument) {
    return argument == "--summary" || argument == "--video-lossless";
}

bool known(std::string_view argument) {
    return std::find(std::begin(option_names), std::end(option_names), argument) !=
           std::end(option_names);
}

// A refusal begins with the option given wrong, or says that an argument is no option.
bool names_an_argument(const std::string& error, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments)
        if ((known(argument) && error.rfind(argument + " ", 0) == 0) ||
            (!known(argument) && error == "unknown option " + argument))
            return true;
    return false;
}

void check_any_arguments(const std::vector<std::string>& arguments) {
    SimulatorOptions options;
    try {
        options = parse_simulator_options(arguments);
    } catch (const UsageError& error) {
        FUZZ_CHECK(names_an_argument(error.what(), arguments));
        return;
    }
    // Every option took the argument after it, but --summary, which takes none.
    SimulatorOptions expected;
    std::vector<std::pair<std::string, std::string>> shots;
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        if (is_flag(arguments[i])) {
            if (arguments[i] == "--summary") expected.summary = true;
            if (arguments[i] == "--video-lossless") expected.video.lossless = true;
            --i;
            continue;
        }
        FUZZ_CHECK(i + 1 < arguments.size());
        const std::string &option = arguments[i], &value = arguments[i + 1];
        if (option == "--dir") expected.directory = value;
        if (option == "--keys") expected.keys = value;
        if (option == "--trace") expected.trace = value;
        if (option == "--wav") expected.wav = value;
        if (option == "--record") expected.record = value;
        if (option == "--replay") expected.replay = value;
        if (option == "--frames") expected.frames = value;
        if (option == "--clock")
            expected.clock = static_cast<std::int64_t>(std::strtod(value.c_str(), nullptr));
        if (option == "--until") expected.until = std::strtod(value.c_str(), nullptr);
        if (option == "--shot") {
            const std::size_t colon = value.find(':');
            shots.emplace_back(value.substr(0, colon), value.substr(colon + 1));
        }
        if (option == "--video") expected.video.file = value;
        if (option == "--from") expected.video.from_text = value;
        if (option == "--to") expected.video.to_text = value;
        if (option == "--video-size") {
            expected.video.size_given = true;
            expected.video.width = std::atoi(value.c_str());
            expected.video.height = std::atoi(value.c_str() + value.find('x') + 1);
        }
    }
    const VideoClipOptions &clip = options.video, &wanted = expected.video;
    FUZZ_CHECK(clip.file == wanted.file && clip.from_text == wanted.from_text &&
               clip.to_text == wanted.to_text && clip.size_given == wanted.size_given &&
               clip.width == wanted.width && clip.height == wanted.height &&
               clip.lossless == wanted.lossless);
    FUZZ_CHECK(clip.from.has_value() == !clip.from_text.empty() &&
               clip.to.has_value() == !clip.to_text.empty());
    FUZZ_CHECK(clip.width % 2 == 0 && clip.height % 2 == 0);
    if (clip.file)
        FUZZ_CHECK(options.replay && options.shots.empty() && !options.trace && !options.wav &&
                   !options.frames && !options.summary && !options.until);
    else
        FUZZ_CHECK(!clip.from && !clip.to && !clip.size_given && !clip.lossless);
    FUZZ_CHECK(options.directory == expected.directory && options.keys == expected.keys &&
               options.trace == expected.trace && options.wav == expected.wav &&
               options.record == expected.record && options.replay == expected.replay &&
               options.frames == expected.frames && options.clock == expected.clock &&
               options.summary == expected.summary);
    FUZZ_CHECK(options.until == expected.until);
    if (options.until) FUZZ_CHECK(reachable(*options.until));
    FUZZ_CHECK(options.shots.size() == shots.size());
    for (std::size_t i = 0; i < shots.size(); ++i) {
        FUZZ_CHECK(options.shots[i].first == std::strtod(shots[i].first.c_str(), nullptr));
        FUZZ_CHECK(reachable(options.shots[i].first));
        FUZZ_CHECK(options.shots[i].second == shots[i].second);
    }
}

void check_made_times(fuzz::Input input, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        const double seconds = input.take<double>();
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", seconds);
        const std::string option = n % 2 ? "--until" : "--shot";
        const std::string value = n % 2 ? text : std::string(text) + ":a.png";
        try {
            const SimulatorOptions options = parse_simulator_options({option, value});
            FUZZ_CHECK(reachable(seconds));
            FUZZ_CHECK((n % 2 ? *options.until : options.shots.at(0).first) == seconds);
        } catch (const UsageError& error) {
            FUZZ_CHECK(!reachable(seconds));
            FUZZ_CHECK(std::string(error.what()).rfind(option + " takes ", 0) == 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_any_arguments(fuzz::arguments_of({data, size}));
    check_made_times(fuzz::Input(data, size), size / 8);
    return 0;
}
