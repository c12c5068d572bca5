#pragma once
// korvanex-sim: the whole program on the virtual machine.
//
//   korvanex-sim [--dir DIR] [--clock SECONDS] [--keys FILE] [--until SECONDS]
//                [--shot SECONDS:FILE.png]... [--trace FILE] [--wav FILE]
//                [--record FILE] [--replay FILE [--summary]] [--frames DIR]
//                [--replay FILE --video CLIP [--from PLACE] [--to PLACE] ...]

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/video_clip_options.h"

struct SimulatorOptions {
    std::filesystem::path directory = ".";
    std::filesystem::path data_directory;
    std::int64_t clock = 1'000'000'000;
    std::optional<std::filesystem::path> keys;
    std::optional<double> until;
    std::vector<std::pair<double, std::filesystem::path>> shots;
    std::optional<std::filesystem::path> trace;
    std::optional<std::filesystem::path> wav;
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> replay;
    std::optional<std::filesystem::path> frames;
    bool summary = false;    // with --replay: what the game achieved, as JSON on the output
    VideoClipOptions video;  // with --replay: a clip of it
};

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* simulator_usage =
    "usage: korvanex-sim [--dir DIR] [--clock SECONDS] [--keys FILE] [--until SECONDS]\n"
    "                    [--shot SECONDS:FILE.png]... [--trace FILE] [--wav FILE]\n"
    "                    [--record FILE] [--replay FILE [--summary]] [--frames DIR]\n"
    "       korvanex-sim --replay FILE --video CLIP.webm|CLIP.mp4 [--from PLACE] [--to PLACE]\n"
    "                    [--video-size WIDTHxHEIGHT] [--video-lossless]\n"
    "  PLACE: seconds (330), minutes and seconds (5:30), 1:02:03.5, or a wave (wave:30)\n";

SimulatorOptions parse_simulator_options(const std::vector<std::string>& arguments);

// Runs the program to its end or to the stop time and writes the outputs asked for. The exit
// status: the program's own when it ended, 0 when it was stopped, 2 when the run could not be
// set up (the reason goes to `errors`). A replay ends with 0 when it went exactly as recorded
// (or was stopped by --until first) and with 3 when it went out of step, saying where.
int run_simulator(const SimulatorOptions& options, std::ostream& errors);
// The same, with --summary's JSON written to `output` (the other one: standard output).
int run_simulator(const SimulatorOptions& options, std::ostream& errors, std::ostream& output);
