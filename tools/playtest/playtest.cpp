// The playtesting bot: plays waves on the virtual machine through the key table, as a player
// would, and reports for each wave how often it was cleared, how many frames that took, and
// how much armor it cost.
//
//   playtest [--difficulty 0..4] [--seeds N] [--waves FIRST-LAST] [--data DIR] [--out FILE]
//            [--record DIR [--speed N]] [--jobs N] [--shard K/N]
//   playtest --merge PART.json... [--out FILE]
//
// The runs are played in --jobs processes at once (every core when not given); the report is
// the same whatever their number. --shard K/N plays the K-th of N equal shares of the runs and
// writes what they gave as a part file; --merge makes the report of the whole from the parts.
// --record DIR keeps every run as a recording, DIR/wave-CODE-seed-N.kxr, which
// `korvanex-sim --replay` plays again exactly (with --shot, --frames and the rest). Recorded
// runs are played at --speed delay units a frame (400 when not given), a player's pace, so that
// they replay as a player would have seen them.

#include <charconv>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "playtest/bot.h"
#include "playtest/part_file.h"
#include "playtest/processes.h"
#include "playtest/report.h"

namespace {

constexpr const char* usage =
    "usage: playtest [--difficulty 0..4] [--seeds N] [--waves FIRST-LAST] [--data DIR]\n"
    "                [--out FILE] [--record DIR [--speed N]] [--jobs N] [--shard K/N]\n"
    "       playtest --merge PART.json... [--out FILE]\n";

constexpr int most_seeds = 100'000;

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Options {
    playtest::Plan plan;
    std::string data = KORVANEX_SOURCE_DATA_DIR, out, recordings;
    int jobs = playtest::available_cores();
    int speed = 400;  // delay units a frame of the recorded runs
    std::optional<std::pair<int, int>> shard;
    std::vector<std::string> merge;
};

int whole_number(std::string_view text, int low, int high, const std::string& option) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        throw UsageError(option + " takes " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not '" + std::string(text) + "'");
    return value;
}

Options parse_options(const std::vector<std::string>& arguments) {
    Options o;
    bool planned = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--merge") {
            while (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0)
                o.merge.push_back(arguments[++i]);
            if (o.merge.empty()) throw UsageError("--merge needs the part files");
            continue;
        }
        const bool known = option == "--difficulty" || option == "--seeds" || option == "--waves" ||
                           option == "--data" || option == "--out" || option == "--record" ||
                           option == "--speed" || option == "--jobs" || option == "--shard";
        if (!known) throw UsageError("unknown option " + option);
        if (i + 1 >= arguments.size()) throw UsageError(option + " needs a value");
        const std::string& value = arguments[++i];
        planned = planned || (option != "--out" && option != "--jobs");
        if (option == "--difficulty") {
            o.plan.difficulty = whole_number(value, 0, 4, option);
        } else if (option == "--seeds") {
            o.plan.seeds = whole_number(value, 1, most_seeds, option);
        } else if (option == "--waves") {
            const std::size_t dash = value.find('-');
            o.plan.first = whole_number(value.substr(0, dash), 0, 255, option);
            o.plan.last = dash == std::string::npos
                              ? o.plan.first
                              : whole_number(value.substr(dash + 1), 0, 255, option);
        } else if (option == "--data") {
            o.data = value;
        } else if (option == "--out") {
            o.out = value;
        } else if (option == "--record") {
            o.recordings = value;
        } else if (option == "--speed") {
            o.speed = whole_number(value, 1, 65535, option);
        } else if (option == "--jobs") {
            o.jobs = whole_number(value, 1, 4096, option);
        } else {
            const std::size_t slash = value.find('/');
            if (slash == std::string::npos)
                throw UsageError("--shard takes K/N, not '" + value + "'");
            const int shards = whole_number(value.substr(slash + 1), 1, 1'000'000, option);
            o.shard.emplace(whole_number(value.substr(0, slash), 1, shards, option), shards);
        }
    }
    if (!o.merge.empty() && planned)
        throw UsageError("--merge takes the plan from its parts: give it only --out");
    return o;
}

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    if (!(in && text << in.rdbuf())) throw playtest::PartError("cannot be read");
    return text.str();
}

void write_out(const std::string& out, const std::string& text) {
    if (out.empty()) {
        std::cout << text;
        return;
    }
    if (!platform::replace_file(out,
                                {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}))
        throw std::runtime_error("cannot write " + out);
}

int merge(const Options& o) {
    std::vector<playtest::NamedPart> parts;
    for (const std::string& name : o.merge) {
        try {
            parts.push_back({name, playtest::read_part(read_file(name))});
        } catch (const playtest::PartError& error) {
            throw playtest::PartError(name + ": " + error.what());
        }
    }
    const std::vector<playtest::Outcome> outcomes = playtest::merge_parts(parts);
    write_out(o.out, playtest::playtest_report(parts.front().part.plan, outcomes));
    return 0;
}

int play(const Options& o) {
    const std::vector<playtest::Run> all = playtest::runs_of(o.plan);
    const auto [shard, shards] = o.shard.value_or(std::pair{1, 1});
    const std::vector<std::size_t> runs = playtest::shard_runs(all.size(), shard, shards);
    std::vector<playtest::Outcome> outcomes(runs.size());

    // A whole run says each wave's line as soon as it and the waves before it are played.
    const auto seeds = static_cast<std::size_t>(o.plan.seeds);
    std::vector<std::size_t> unplayed(all.size() / seeds, seeds);
    std::size_t said = 0;
    const auto done = [&](std::size_t i, const playtest::Outcome& outcome) {
        outcomes[i] = outcome;
        if (o.shard) return;
        --unplayed[i / seeds];
        for (; said < unplayed.size() && unplayed[said] == 0; ++said) {
            const auto wave = outcomes.begin() + static_cast<std::ptrdiff_t>(said * seeds);
            std::cerr << playtest::wave_line(all[said * seeds].code,
                                             {wave, wave + static_cast<std::ptrdiff_t>(seeds)});
        }
    };
    const auto play_run = [&](std::size_t i) {
        const playtest::Run& run = all[runs[i]];
        return playtest::play_wave(run.code, static_cast<std::int8_t>(o.plan.difficulty), run.seed,
                                   o.data, o.recordings, {}, o.speed);
    };
    const std::string failure = playtest::play_in_processes(runs.size(), o.jobs, play_run, done);
    if (!failure.empty()) throw std::runtime_error(failure);

    if (o.shard)
        write_out(o.out, playtest::part_text({o.plan, shard, shards, outcomes}));
    else
        write_out(o.out, playtest::playtest_report(o.plan, outcomes));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "playtest: " << error.what() << "\n" << usage;
        return 2;
    }
    try {
        return options.merge.empty() ? play(options) : merge(options);
    } catch (const playtest::PartError& error) {
        std::cerr << "playtest: " << error.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "playtest: " << error.what() << "\n";
        return 1;
    }
}
