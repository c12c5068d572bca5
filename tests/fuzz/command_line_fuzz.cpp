// korvanex's command line. Any arguments are taken, or refused with a reason that names the
// argument at fault; what is taken reads back the same from the options it amounts to and from
// the settings file. And options made from the input, each with a value meant right or wrong,
// give the settings of the last of each, or the refusal of the first wrong one.

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "fuzz_support.h"
#include "options_file.h"

namespace {

// The options that give these settings of the window and the sound.
std::vector<std::string> options_of(const PlayerSettings& s) {
    std::vector<std::string> options = {
        "--window", std::to_string(s.width) + "x" + std::to_string(s.height),
        "--volume=" + std::to_string(s.volume), s.integer ? "--integer" : "--no-integer"};
    if (s.fullscreen) options.push_back("--fullscreen");
    return options;
}

// The options the help lists, each at the start of a line.
const std::vector<std::string>& known_options() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        const std::string help = usage_text();
        for (std::size_t at = help.find("\n  --"); at != std::string::npos;
             at = help.find("\n  --", at + 1)) {
            const std::size_t begin = at + 3;
            found.push_back(help.substr(begin, help.find_first_of(" \n", begin) - begin));
        }
        return found;
    }();
    return names;
}

bool known(const std::string& word) {
    const std::vector<std::string>& names = known_options();
    return std::find(names.begin(), names.end(), word) != names.end();
}

// A refusal begins with the option given wrong, or says that an argument is no option.
bool names_an_argument(const std::string& error, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        const std::string word = argument.substr(0, argument.find('='));
        if (known(word) && error.rfind(word + " ", 0) == 0) return true;
        if (!known(word) && error == "unknown option '" + argument + "'") return true;
    }
    return false;
}

void check_any_arguments(const std::vector<std::string>& arguments) {
    PlayerSettings settings;
    const CommandLine line = parse_command_line(arguments, settings);
    if (!line.error.empty()) {
        FUZZ_CHECK(names_an_argument(line.error, arguments));
        return;
    }
    FUZZ_CHECK(fuzz::within_ranges(settings));
    // The options of the window and the sound; a newer setting is left as it was.
    PlayerSettings again = settings;
    again.width = again.height = again.volume = 0;
    again.fullscreen = !settings.fullscreen;
    again.integer = !settings.integer;
    FUZZ_CHECK(parse_command_line(options_of(settings), again).error.empty());
    FUZZ_CHECK(again == settings);
    const fuzz::OptionsRead kept = fuzz::read_options(fuzz::options_text(settings));
    FUZZ_CHECK(kept.settings && *kept.settings == settings && kept.complaints.empty());
}

void check_made_options(fuzz::Input input, std::size_t count) {
    std::vector<std::string> arguments;
    PlayerSettings expected;
    std::string wrong_option;  // the first wrong one
    for (std::size_t n = 0; n < count; ++n) {
        const auto kind = input.take<std::uint8_t>() % 8;
        const int a = input.take<std::int16_t>(), b = input.take<std::int16_t>();
        const std::string volume = std::to_string(a),
                          size = std::to_string(a) + "x" + std::to_string(b);
        const bool volume_right = a >= 0 && a <= 100;
        const bool size_right = a >= 320 && a <= 16384 && b >= 240 && b <= 16384;
        std::string option, value;
        bool right = true;
        switch (kind) {
            case 0:
            case 1:
                option = "--volume", value = volume, right = volume_right;
                arguments.push_back(kind == 0 ? option : option + "=" + value);
                if (kind == 0) arguments.push_back(value);
                if (right) expected.volume = a;
                break;
            case 2:
            case 3:
                option = "--window", value = size, right = size_right;
                arguments.push_back(kind == 2 ? option : option + "=" + value);
                if (kind == 2) arguments.push_back(value);
                if (right) expected.width = a, expected.height = b, expected.fullscreen = false;
                break;
            case 4:
                arguments.push_back("--fullscreen");
                expected.fullscreen = true;
                break;
            case 5:
            case 6:
                arguments.push_back(kind == 5 ? "--integer" : "--no-integer");
                expected.integer = kind == 5;
                break;
            case 7:  // a number with more after it
                option = "--volume", value = volume + "%", right = false;
                arguments.push_back(option);
                arguments.push_back(value);
                break;
        }
        if (!right && wrong_option.empty()) wrong_option = option;
    }
    PlayerSettings settings;
    const CommandLine line = parse_command_line(arguments, settings);
    if (!wrong_option.empty()) {
        FUZZ_CHECK(line.error.rfind(wrong_option, 0) == 0);
        return;
    }
    FUZZ_CHECK(line.error.empty());
    FUZZ_CHECK(settings == expected);
    FUZZ_CHECK(line.settings_changed == (count > 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_any_arguments(fuzz::arguments_of({data, size}));
    check_made_options(fuzz::Input(data, size), size / 5);
    return 0;
}
