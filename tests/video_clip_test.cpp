// korvanex-sim --replay FILE --video CLIP: a stretch of a replayed game as a video with its
// sound. The clips are made by Debian's ffmpeg and read back with ffmpeg and ffprobe, as a
// player's video program reads them; a stand-in for ffmpeg shows what reaches it byte for byte.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/recorded_game.h"
#include "app/replay_summary.h"
#include "app/simulator.h"
#include "child_process.h"
#include "environment_setting.h"
#include "platform/host/crisp_scaler.h"
#include "platform/host/picture_layout.h"
#include "platform/virtual/virtual_machine.h"
#include "png_reading.h"
#include "recording/recorded_files.h"
#include "recording/replayer.h"
#include "shell/start_up.h"
#include "test_machine.h"

namespace {

// Four waves at Novice pilot, with the music and the sound effects on: two minutes of play.
std::filesystem::path novice_waves_path() {
    return recordings_directory / "novice-waves.kxr";
}
constexpr double frame_seconds = 0.02;  // 50 frames a second
constexpr int samples_a_frame = 960;    // 48000 a second

SimulatorOptions options(const std::vector<std::string>& arguments) {
    SimulatorOptions parsed = parse_simulator_options(arguments);
    parsed.data_directory = data_directory;
    return parsed;
}

struct Made {
    int status = -1;
    std::string errors;
};

// Makes a clip in a child process of its own, which a fault cannot keep past its time.
Made make_clip(const std::vector<std::string>& arguments, const std::filesystem::path& scratch,
               double seconds = 60) {
    const std::filesystem::path said = scratch / "errors.txt";
    Made made;
    made.status = run_in_child(
        [&] {
            std::ostringstream errors;
            const int status = run_simulator(options(arguments), errors);
            std::ofstream(said) << errors.str();
            return status;
        },
        seconds);
    std::ifstream in(said);
    made.errors.assign(std::istreambuf_iterator<char>(in), {});
    return made;
}

bool on_the_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// The clips need ffmpeg and ffprobe: where they are not, a test is skipped, but never in CI.
#define NEEDS_FFMPEG()                                                                 \
    do {                                                                               \
        if (!on_the_path("ffmpeg") || !on_the_path("ffprobe")) {                       \
            if (std::getenv("CI")) FAIL() << "no ffmpeg or ffprobe on the PATH in CI"; \
            GTEST_SKIP() << "no ffmpeg or ffprobe on the PATH";                        \
        }                                                                              \
    } while (false)

// Runs a program with its standard output into `output`: its exit status (-1 when it did not
// finish in time).
int run_program(const std::vector<std::string>& arguments, const std::filesystem::path& output,
                double seconds = 60) {
    return run_in_child(
        [&] {
            if (!std::freopen(output.c_str(), "w", stdout)) return 126;
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            return 127;
        },
        seconds);
}

std::string text_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What ffprobe reads of a clip's streams and length.
nlohmann::json probe(const std::filesystem::path& clip, const std::filesystem::path& scratch) {
    const std::filesystem::path out = scratch / "probe.json";
    const int status = run_program({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                    "stream=codec_type,codec_name,width,height,nb_read_frames:"
                                    "format=duration",
                                    "-of", "json", "file:" + clip.string()},
                                   out);
    EXPECT_EQ(status, 0) << "ffprobe could not read " << clip;
    return nlohmann::json::parse(text_of(out), nullptr, false);
}

const nlohmann::json& stream_of(const nlohmann::json& probed, const std::string& type) {
    for (const nlohmann::json& stream : probed["streams"])
        if (stream["codec_type"] == type) return stream;
    static const nlohmann::json none;
    return none;
}

// The clip's sound decoded, one channel at 48000 samples a second.
std::vector<float> decoded_sound(const std::filesystem::path& clip,
                                 const std::filesystem::path& scratch) {
    const std::filesystem::path raw = scratch / "sound.raw";
    EXPECT_EQ(run_program(
                  {"ffmpeg", "-v", "error", "-nostdin", "-i", "file:" + clip.string(), "-map",
                   "0:a", "-f", "f32le", "-ac", "1", "-ar", "48000", "-y", "file:" + raw.string()},
                  "/dev/null"),
              0);
    const Bytes bytes = read_file(raw);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// The clip's frames `which` (in order) decoded as red, green and blue bytes.
std::vector<Bytes> decoded_frames(const std::filesystem::path& clip, const std::vector<int>& which,
                                  int width, int height, const std::filesystem::path& scratch) {
    std::string select = "select=";
    for (std::size_t i = 0; i < which.size(); ++i)
        select += (i ? "+" : "") + std::string("eq(n\\,") + std::to_string(which[i]) + ")";
    const std::filesystem::path raw = scratch / "frames.raw";
    EXPECT_EQ(run_program({"ffmpeg", "-v", "error", "-nostdin", "-i", "file:" + clip.string(),
                           "-vf", select, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt",
                           "rgb24", "-y", "file:" + raw.string()},
                          "/dev/null"),
              0);
    const Bytes bytes = read_file(raw);
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    std::vector<Bytes> frames;
    for (std::size_t at = 0; at + size <= bytes.size(); at += size)
        frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return frames;
}

// The simulator's screenshots of the recording at these times, each as the window draws it in a
// frame of this size: crisply scaled to its 4:3 place between black bars. Red, green, blue
// bytes (and alpha, with `alpha`).
std::vector<Bytes> shots_in_frames(const std::vector<double>& times, int width, int height,
                                   const std::filesystem::path& scratch, bool alpha = false) {
    std::vector<std::string> arguments = {"--replay", novice_waves_path().string()};
    for (std::size_t i = 0; i < times.size(); ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "%.9f", times[i]);
        arguments.insert(
            arguments.end(),
            {"--shot",
             std::string(time) + ":" + (scratch / ("shot" + std::to_string(i) + ".png")).string()});
    }
    std::ostringstream errors;
    EXPECT_EQ(run_simulator(options(arguments), errors), 0) << errors.str();
    const platform::Rectangle place = platform::output_rectangle(width, height);
    std::vector<Bytes> frames;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const ReadPng png = read_png(scratch / ("shot" + std::to_string(i) + ".png"));
        std::uint32_t palette[256] = {};
        for (std::size_t c = 0; c * 3 + 2 < png.palette.size() && c < 256; ++c)
            palette[c] = 0xFF000000u | png.palette[c * 3] | png.palette[c * 3 + 1] << 8 |
                         png.palette[c * 3 + 2] << 16;
        std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * height, 0xFF000000u);
        platform::CrispScaler scaler;
        scaler.scale(png.samples.data(), palette, png.width, png.height,
                     &frame[static_cast<std::size_t>(place.y) * width + place.x], place.width,
                     place.height, width);
        Bytes bytes;
        for (const std::uint32_t pixel : frame)
            for (int byte = 0; byte < (alpha ? 4 : 3); ++byte)
                bytes.push_back(static_cast<std::uint8_t>(pixel >> (8 * byte)));
        frames.push_back(std::move(bytes));
    }
    return frames;
}

// A stand-in for ffmpeg: the shell script `body` as the program ffmpeg, in a folder of its own,
// which the PATH names first.
std::filesystem::path stand_in_ffmpeg(const std::filesystem::path& scratch, const char* body) {
    const std::filesystem::path folder = scratch / "bin";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "ffmpeg") << "#!/bin/sh\n" << body;
    ::chmod((folder / "ffmpeg").c_str(), 0755);
    return folder;
}

std::string path_with(const std::filesystem::path& folder) {
    const char* path = std::getenv("PATH");
    return folder.string() + ":" + (path ? path : "/usr/bin:/bin");
}

TEST(VideoClip, OptionsThatMakeNoClipAreRefusedNamingTheOption) {
    const std::string recording = novice_waves_path().string();
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--replay", recording, "--video", "clip.avi"},
         "--video takes a file named .webm (VP9 and Opus) or .mp4 (H.264 and AAC), not "
         "'clip.avi'"},
        {{"--replay", recording, "--video", "clip"}, "--video takes a file named .webm"},
        {{"--replay", recording, "--video"}, "--video needs a value"},
        {{"--replay", recording, "--video", "a.webm", "--from", "5:75"},
         "--from takes minutes and seconds of two digits below 60 after a colon, not '5:75'"},
        {{"--replay", recording, "--video", "a.webm", "--to", "wave:53"},
         "--to takes a wave from 1 to 52, not 'wave:53'"},
        {{"--replay", recording, "--video", "a.webm", "--video-size", "961x720"},
         "--video-size takes WIDTHxHEIGHT, both even, from 160x100 to 7680x4320, not '961x720'"},
        {{"--replay", recording, "--video", "a.webm", "--video-size", "100x100"}, "not '100x100'"},
        {{"--replay", recording, "--video", "a.webm", "--video-size", "8000x720"},
         "not '8000x720'"},
        {{"--replay", recording, "--video", "a.webm", "--video-size", "960*720"}, "not '960*720'"},
        {{"--replay", recording, "--video", "a.webm", "--video-size", "x720"}, "not 'x720'"},
        {{"--video", "a.webm"}, "--video makes a clip of a --replay"},
        {{"--replay", recording, "--from", "5"}, "--from is of a --video"},
        {{"--replay", recording, "--video-lossless"}, "--video-lossless is of a --video"},
        {{"--replay", recording, "--video-size", "320x200"}, "--video-size is of a --video"},
        {{"--replay", recording, "--video", "a.webm", "--wav", "a.wav"},
         "--video makes its clip alone: no --shot, --trace, --wav, --frames, --summary or "
         "--until with it"},
        {{"--replay", recording, "--video", "a.webm", "--summary"}, "makes its clip alone"},
        {{"--replay", recording, "--video", "a.webm", "--until", "3"}, "makes its clip alone"},
    };
    for (const auto& [arguments, message] : cases) {
        try {
            parse_simulator_options(arguments);
            ADD_FAILURE() << "accepted " << arguments.back();
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    const SimulatorOptions taken = parse_simulator_options(
        {"--replay", recording, "--video", "Clip.MP4", "--from", "wave:2", "--to", "1:02:03.5",
         "--video-size", "1280x720", "--video-lossless"});
    EXPECT_TRUE(taken.video.mp4);
    EXPECT_EQ(taken.video.from->wave, 2);
    EXPECT_EQ(taken.video.to->seconds, 3723.5);
    EXPECT_EQ(taken.video.width, 1280);
    EXPECT_EQ(taken.video.height, 720);
    EXPECT_TRUE(taken.video.lossless);
}

// The recording lasts 2:00.02 and plays the first four waves. A stretch is refused before
// ffmpeg is asked for, in one line, and leaves no file.
TEST(VideoClip, AStretchNotInTheRecordingIsRefusedInOneLine) {
    ScratchDirectory dir;
    const std::string clip = (dir.path() / "clip.webm").string();
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--from", "2:30"},
         "the stretch from 2:30 to the end is not in the recording, which ends at 2:00.02"},
        {{"--from", "110", "--to", "2:05"},
         "the stretch from 110 to 2:05 is not in the recording, which ends at 2:00.02"},
        {{"--to", "130"},
         "the stretch from the start to 130 is not in the recording, which ends at 2:00.02"},
        {{"--from", "40", "--to", "30"}, "the stretch from 40 to 30 is empty"},
        {{"--from", "30", "--to", "0:30"}, "the stretch from 30 to 0:30 is empty"},
        {{"--from", "wave:3", "--to", "wave:2"}, "the stretch from wave:3 to wave:2 is empty"},
        {{"--from", "wave:30"},
         "--from wave:30: the recording never reaches wave 30 (its furthest is wave 4)"},
        {{"--from", "10", "--to", "wave:5"},
         "--to wave:5: the recording never reaches wave 5 (its furthest is wave 4)"},
    };
    for (const auto& [stretch, message] : cases) {
        std::vector<std::string> arguments = {"--replay", novice_waves_path().string(), "--video",
                                              clip};
        arguments.insert(arguments.end(), stretch.begin(), stretch.end());
        std::ostringstream errors;
        EXPECT_EQ(run_simulator(options(arguments), errors), 2) << message;
        EXPECT_EQ(errors.str(), "korvanex-sim: " + message + "\n");
    }
    std::ostringstream errors;
    EXPECT_EQ(
        run_simulator(options({"--replay", (recordings_directory / "practice-course.kxr").string(),
                               "--video", clip, "--from", "wave:1"}),
                      errors),
        2);
    EXPECT_EQ(errors.str(),
              "korvanex-sim: --from wave:1: the recording never reaches wave 1 (it plays none of "
              "the 52 waves)\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

TEST(VideoClip, WithoutFfmpegItSaysSoInOneLineWithStatus2) {
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.path() / "empty");
    const EnvironmentSetting path("PATH", (dir.path() / "empty").c_str());
    const std::string clip = (dir.path() / "clip.webm").string();
    std::ostringstream errors;
    EXPECT_EQ(run_simulator(options({"--replay", novice_waves_path().string(), "--video", clip,
                                     "--from", "10", "--to", "11"}),
                            errors),
              2);
    EXPECT_EQ(errors.str(),
              "korvanex-sim: --video needs the ffmpeg program (Debian's package ffmpeg): there is "
              "no ffmpeg program on the PATH\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"empty"});
}

// An ffmpeg that fails (here one without the encoder) fails the clip: its own words are said,
// the status is 2, and neither the clip nor its temporary is left. A file of that name before
// is left as it was.
TEST(VideoClip, FfmpegsFailureIsToldAndLeavesTheOldFile) {
    ScratchDirectory dir;
    const std::filesystem::path bin =
        stand_in_ffmpeg(dir.path(),
                        "echo \"Unknown encoder 'libvpx-vp9'\" >&2\necho 'Conversion failed!' >&2\n"
                        "exit 1\n");
    const EnvironmentSetting path("PATH", path_with(bin).c_str());
    const std::filesystem::path clip = dir.path() / "clip.webm";
    write_file(clip, Bytes{1, 2, 3});
    const Made made =
        make_clip({"--replay", novice_waves_path().string(), "--video", clip.string(), "--to", "3"},
                  dir.path());
    EXPECT_EQ(made.status, 2);
    EXPECT_EQ(made.errors, "korvanex-sim: cannot make " + clip.string() +
                               ": ffmpeg: Unknown encoder 'libvpx-vp9'\n");
    EXPECT_EQ(read_file(clip), (Bytes{1, 2, 3}));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"bin", "clip.webm", "errors.txt"}));
}

// Where each wave begins, as the replay's summary sees it.
std::vector<ReplaySummary::Wave> waves_of(const std::filesystem::path& file) {
    const platform::Recording recording = platform::load_recording(file);
    const platform::ReplayDirectory directory(recording.state_files, state_file_names());
    platform::VirtualSetup setup;
    setup.machine.current_directory = directory.path();
    setup.machine.data_directory = data_directory;
    setup.clock_start = recording.calendar_start;
    platform::Replayer replayer(recording, game_state_digests());
    ReplaySummary summary(&replayer);
    platform::VirtualMachine machine(std::move(setup));
    machine.attach_tap(&summary);
    game = GameState{};
    machine.run(recorded_program(recording));
    return summary.waves();
}

// What reaches ffmpeg, caught by a stand-in: --from wave:2 --to wave:3 gives every frame from
// the second wave's set-up to the third's, the first of them the screen at that moment, and
// the sound of as many frames.
TEST(VideoClip, AStretchOfWavesRunsFromOneWavesSetUpToTheNext) {
    ScratchDirectory dir;
    const std::filesystem::path bin = stand_in_ffmpeg(dir.path(), R"(wc -c <&4 >"$0.sound" &
dd bs=64000 count=1 iflag=fullblock status=none <&3 >&5
wc -c <&3 >"$0.frames"
wait
)");
    const EnvironmentSetting path("PATH", path_with(bin).c_str());
    const std::filesystem::path clip = dir.path() / "clip.webm";
    const Made made = make_clip({"--replay", novice_waves_path().string(), "--video", clip.string(),
                                 "--from", "wave:2", "--to", "wave:3", "--video-size", "160x100"},
                                dir.path());
    ASSERT_EQ(made.status, 0) << made.errors;
    EXPECT_EQ(made.errors, "");

    const std::vector<ReplaySummary::Wave> waves = waves_of(novice_waves_path());
    ASSERT_GE(waves.size(), 3u);
    ASSERT_EQ(waves[1].code, 49);
    ASSERT_EQ(waves[2].code, 50);
    const std::int64_t length = waves[2].began - waves[1].began;
    ASSERT_GT(length, 10'000'000'000) << "the second wave lasts more than ten seconds";
    const std::int64_t frames = (length + 19'999'999) / 20'000'000;
    EXPECT_EQ(std::stoll(text_of(bin / "ffmpeg.frames")), (frames - 1) * 64000);
    EXPECT_EQ(std::stoll(text_of(bin / "ffmpeg.sound")), frames * samples_a_frame * 4);
    const std::vector<Bytes> first =
        shots_in_frames({static_cast<double>(waves[1].began) / 1e9}, 160, 100, dir.path(), true);
    EXPECT_TRUE(read_file(clip) == first.at(0)) << "the first frame is not the wave's set-up";
}

// The tones of the trace, from `from` to `to` seconds: each with its start and length,
// consecutive ones of a frequency joined, and the moments between a silence and the next tone
// (a poll of the key table) left out.
struct Tone {
    double start, length, frequency;
};

std::vector<Tone> traced_tones(const std::filesystem::path& trace, double from, double to) {
    std::vector<Tone> tones;
    for (const std::string& line : lines_of_file(trace)) {
        const nlohmann::json event = nlohmann::json::parse(line);
        if (event["ev"] != "tone") continue;
        const double t = event["t"], frequency = event["freq"];
        if (!tones.empty()) tones.back().length = t - tones.back().start;
        if (!tones.empty() && tones.back().length < 0.001) tones.pop_back();
        if (!tones.empty() && tones.back().frequency == frequency) continue;
        tones.push_back({t, 0, frequency});
    }
    if (!tones.empty()) tones.back().length = to - tones.back().start;
    std::vector<Tone> within;
    for (Tone tone : tones) {
        const double end = std::min(tone.start + tone.length, to);
        tone.start = std::max(tone.start, from);
        tone.length = end - tone.start;
        if (tone.length > 0) within.push_back(tone);
    }
    return within;
}

// A clip of four seconds of the third wave, in the default WebM at 960 x 720: as many frames
// as the stretch has, its length, and the speaker's tones where the trace has them: each
// silence silent, each tone at its frequency, and each tone after a silence starting at its
// time. A file or a link at the clip's name is replaced, never written through.
TEST(VideoClip, AClipHasTheStretchsFramesLengthAndTones) {
    NEEDS_FFMPEG();
    ScratchDirectory dir;
    const std::filesystem::path clip = dir.path() / "clip.webm";
    write_file(dir.path() / "other", Bytes{7});
    std::filesystem::create_symlink("other", clip);
    const double from = 49.5, to = 53.5;
    const Made made = make_clip({"--replay", novice_waves_path().string(), "--video", clip.string(),
                                 "--from", "49.5", "--to", "53.5"},
                                dir.path());
    ASSERT_EQ(made.status, 0) << made.errors;
    EXPECT_EQ(made.errors, "");
    EXPECT_FALSE(std::filesystem::is_symlink(clip));
    EXPECT_EQ(read_file(dir.path() / "other"), Bytes{7});

    const nlohmann::json probed = probe(clip, dir.path());
    const nlohmann::json& video = stream_of(probed, "video");
    EXPECT_EQ(video["codec_name"], "vp9");
    EXPECT_EQ(video["width"], 960);
    EXPECT_EQ(video["height"], 720);
    EXPECT_EQ(video["nb_read_frames"], "200");
    EXPECT_EQ(stream_of(probed, "audio")["codec_name"], "opus");
    // Opus ends on a whole packet of its own.
    EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), to - from, 0.025);

    const std::filesystem::path trace = dir.path() / "trace.jsonl";
    std::ostringstream errors;
    ASSERT_EQ(run_simulator(options({"--replay", novice_waves_path().string(), "--until", "54",
                                     "--trace", trace.string()}),
                            errors),
              0)
        << errors.str();
    const std::vector<float> sound = decoded_sound(clip, dir.path());
    ASSERT_GE(sound.size(), static_cast<std::size_t>(200 * samples_a_frame));
    const auto sample = [&](double t) {
        return static_cast<std::size_t>(std::lround((t - from) * 48000));
    };
    const double edge = 0.005;  // left out at each end of a tone: the filter's and Opus's blur
    int silences = 0, pitches = 0, starts = 0;
    const std::vector<Tone> tones = traced_tones(trace, from + 0.01, to - 0.01);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const Tone& tone = tones[i];
        if (tone.length < 0.03) continue;
        const std::size_t first = sample(tone.start + edge),
                          end = sample(tone.start + tone.length - edge);
        double energy = 0;
        int crossings = 0;
        for (std::size_t s = first; s < end; ++s) {
            energy += sound[s] * sound[s];
            if (s > first && (sound[s] < 0) != (sound[s - 1] < 0)) ++crossings;
        }
        const double loudness = std::sqrt(energy / static_cast<double>(end - first));
        const double heard = crossings / 2.0 / (static_cast<double>(end - first) / 48000);
        const std::string at = "the tone of " + std::to_string(tone.frequency) + " Hz at " +
                               std::to_string(tone.start) + " s";
        if (tone.frequency == 0) {
            EXPECT_LT(loudness, 0.01) << "the silence at " << tone.start << " s";
            ++silences;
            continue;
        }
        EXPECT_GT(loudness, 0.1) << at;
        // Below the speaker's lowest, a tone is heard by its overtones alone.
        if (tone.frequency < 150) continue;
        EXPECT_NEAR(heard, tone.frequency, tone.frequency * 0.03) << at;
        ++pitches;
        if (i == 0 || tones[i - 1].frequency != 0 || tones[i - 1].length < 0.03) continue;
        std::size_t onset = sample(tones[i - 1].start + edge);
        while (onset < sound.size() && std::abs(sound[onset]) < 0.05)
            ++onset;
        EXPECT_NEAR(static_cast<double>(onset) / 48000 + from, tone.start, 0.002) << at;
        ++starts;
    }
    // The stretch holds enough of each to tell a shifted sound.
    EXPECT_GE(silences, 20);
    EXPECT_GE(pitches, 20);
    EXPECT_GE(starts, 8);
}

// A lossless clip (MP4, H.264 in RGB) at 1280 x 720: each frame is the simulator's screenshot
// at its time, crisply scaled to its place between black bars, pixel for pixel. The frames
// compared show the stars move between them, so a frame of another time would differ.
TEST(VideoClip, EachFrameIsTheScreenshotAtItsTime) {
    NEEDS_FFMPEG();
    ScratchDirectory dir;
    const std::filesystem::path clip = dir.path() / "clip.mp4";
    const double from = 20;
    const Made made =
        make_clip({"--replay", novice_waves_path().string(), "--video", clip.string(), "--from",
                   "20", "--to", "22", "--video-size", "1280x720", "--video-lossless"},
                  dir.path());
    ASSERT_EQ(made.status, 0) << made.errors;
    const nlohmann::json probed = probe(clip, dir.path());
    EXPECT_EQ(stream_of(probed, "video")["codec_name"], "h264");
    EXPECT_EQ(stream_of(probed, "video")["nb_read_frames"], "100");
    EXPECT_EQ(stream_of(probed, "audio")["codec_name"], "aac");
    EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), 2.0, 0.025);

    const std::vector<int> which = {0, 1, 2, 3, 57, 99};
    std::vector<double> times;
    for (const int k : which)
        times.push_back(from + k * frame_seconds);
    const std::vector<Bytes> expected = shots_in_frames(times, 1280, 720, dir.path());
    const std::vector<Bytes> decoded = decoded_frames(clip, which, 1280, 720, dir.path());
    ASSERT_EQ(decoded.size(), which.size());
    int changes = 0;
    for (std::size_t i = 0; i < which.size(); ++i) {
        EXPECT_TRUE(decoded[i] == expected[i]) << "frame " << which[i];
        if (i > 0 && which[i] == which[i - 1] + 1 && expected[i] != expected[i - 1]) ++changes;
    }
    EXPECT_GE(changes, 1) << "the frames compared are all alike";
}

}  // namespace
