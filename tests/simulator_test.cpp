#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "app/simulator.h"
#include "child_process.h"
#include "menu/main_menu.h"
#include "platform/virtual/trace.h"
#include "png_reading.h"
#include "screen_checks.h"
#include "test_machine.h"

namespace {

SimulatorOptions options(const std::vector<std::string>& arguments) {
    SimulatorOptions parsed = parse_simulator_options(arguments);
    parsed.data_directory = data_directory;
    return parsed;
}

TEST(Simulator, OptionsAreCheckedAndABadOneIsNamed) {
    const SimulatorOptions o =
        options({"--dir", "/tmp", "--clock", "1234", "--until", "2.5", "--shot", "1.5:a.png",
                 "--shot", "2:b.png", "--trace", "t.jsonl", "--wav", "s.wav", "--keys", "k.txt"});
    EXPECT_EQ(o.directory, "/tmp");
    EXPECT_EQ(o.clock, 1234);
    EXPECT_EQ(o.until, 2.5);
    ASSERT_EQ(o.shots.size(), 2u);
    EXPECT_EQ(o.shots[1].first, 2.0);
    EXPECT_EQ(o.shots[1].second, "b.png");

    const std::pair<std::vector<std::string>, const char*> bad[] = {
        {{"--until"}, "--until needs a value"},
        {{"--until", "soon"}, "--until takes a number of seconds"},
        {{"--clock", "1.5"}, "--clock takes whole seconds"},
        {{"--shot", "3"}, "--shot takes SECONDS:FILE.png"},
        {{"--fast", "1"}, "unknown option --fast"},
        {{"-x"}, "unknown option -x"},
        {{"--dir", "/tmp", "-x", "1"}, "unknown option -x"},
        // Times the virtual clock never reaches: each would overflow in nanoseconds.
        {{"--until", "9.3e9"}, "--until takes a time the virtual clock reaches"},
        {{"--until", "1e18"}, "--until takes a time the virtual clock reaches"},
        {{"--until", "4611686019"}, "--until takes a time the virtual clock reaches"},
        {{"--shot", "1e300:x.png"}, "--shot takes a time the virtual clock reaches"},
        {{"--until", "-1"}, "--until takes a number of seconds"},
    };
    for (const auto& [arguments, message] : bad) {
        try {
            options(arguments);
            ADD_FAILURE() << "accepted " << arguments.back();
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

TEST(Simulator, TheFurthestTimeTheClockReachesIsAccepted) {
    const SimulatorOptions o = options({"--until", "4611686018", "--shot", "4611686018:a.png"});
    EXPECT_EQ(o.until, 4611686018.0);
    EXPECT_EQ(o.shots.at(0).first, 4611686018.0);
}

TEST(Simulator, AKeyScriptThatCannotBeReadIsRefusedWithTheCause) {
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.path() / "keys");
    std::filesystem::create_symlink("loop", dir.path() / "loop");
    // A pipe with no writer, a device that never ends, a file larger than any script (sparse).
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    { std::ofstream(dir.path() / "huge"); }
    std::filesystem::resize_file(dir.path() / "huge", (16u << 20) + 1);
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {dir.path() / "keys", "cannot be read: it is a directory"},
        {dir.path() / "absent", "cannot be read: there is no such file"},
        {dir.path() / "loop", "cannot be read: a loop of symbolic links"},
        {dir.path() / "pipe", "cannot be read: it is not a regular file"},
        {"/dev/zero", "cannot be read: it is not a regular file"},
        {dir.path() / "huge",
         "cannot be read: it is 16777217 bytes, more than a key script holds (at most 16777216)"},
    };
    for (const auto& [keys, cause] : cases) {
        std::ostringstream errors;
        EXPECT_EQ(run_simulator(options({"--keys", keys.string()}), errors), 2) << keys;
        EXPECT_EQ(errors.str(), "korvanex-sim: --keys " + keys.string() + " " + cause + "\n");
    }
}

TEST(Simulator, AnOutputWithNoPlaceToGoIsRefusedBeforeTheRun) {
    ScratchDirectory dir;
    const std::string file = (dir.path() / "file").string();
    write_file(file, {});
    const std::string absent = (dir.path() / "absent").string();
    const struct {
        std::vector<std::string> arguments;
        std::string refusal;
    } cases[] = {
        {{"--trace", absent + "/t.jsonl"},
         "--trace " + absent + "/t.jsonl cannot be written: there is no directory " + absent},
        {{"--wav", file + "/s.wav"},
         "--wav " + file + "/s.wav cannot be written: " + file + " is not a directory"},
        {{"--shot", "1:" + absent + "/a.png"},
         "--shot " + absent + "/a.png cannot be written: there is no directory " + absent},
        {{"--record", absent + "/r.kxr"},
         "--record " + absent + "/r.kxr cannot be written: there is no directory " + absent},
        {{"--frames", file}, "--frames " + file + " cannot be made: it is not a directory"},
        {{"--frames", absent + "/frames"},
         "--frames " + absent + "/frames cannot be made: there is no directory " + absent},
        {{"--dir", absent}, "--dir " + absent + ": no such folder"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--dir", dir.path().string(), "--until", "600"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::ostringstream errors;
        // Ten minutes of the speed screen: a refusal after the run would take a while.
        EXPECT_EQ(run_simulator(options(arguments), errors), 2) << c.arguments[0];
        EXPECT_EQ(errors.str(), "korvanex-sim: " + c.refusal + "\n");
    }
}

TEST(Simulator, EveryOutputReplacesWhatIsAtItsNameAndFollowsNoLink) {
    // A symbolic link planted where each output goes, to a file it must not touch.
    struct Case {
        const char* option;
        std::string value;             // in the scratch directory
        std::filesystem::path output;  // where the link is planted
    };
    const Case cases[] = {
        {"--shot", "0.1:shot.png", "shot.png"},      {"--trace", "trace.jsonl", "trace.jsonl"},
        {"--wav", "sound.wav", "sound.wav"},         {"--record", "run.kxr", "run.kxr"},
        {"--frames", "frames", "frames/000000.png"},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        const Bytes kept = {'k', 'e', 'p', 't'};
        write_file(dir.path() / "victim", kept);
        std::filesystem::create_directories((dir.path() / c.output).parent_path());
        std::filesystem::create_symlink(dir.path() / "victim", dir.path() / c.output);
        std::string value = c.value;
        const std::size_t colon = value.find(':') + 1;  // 0 when there is none
        value.insert(colon, dir.path().string() + "/");
        std::ostringstream errors;
        EXPECT_EQ(
            run_simulator(
                options({"--dir", dir.path().string(), "--until", "0.5", c.option, value}), errors),
            0)
            << c.option << ": " << errors.str();
        EXPECT_EQ(read_file(dir.path() / "victim"), kept) << c.option << " wrote through the link";
        EXPECT_TRUE(std::filesystem::is_regular_file(
            std::filesystem::symlink_status(dir.path() / c.output)))
            << c.option << " left no file of its own";
        EXPECT_GT(std::filesystem::file_size(dir.path() / c.output), 0u) << c.option;
    }
}

TEST(Simulator, ARecordingClearsWhatAKilledWriterOfItLeft) {
    ScratchDirectory dir;
    write_file(dir.path() / ".run.kxr.AbC123", Bytes(100, 0));
    write_file(dir.path() / ".other.kxr.AbC123", Bytes(100, 0));
    std::ostringstream errors;
    EXPECT_EQ(run_simulator(options({"--dir", dir.path().string(), "--until", "0.5", "--record",
                                     (dir.path() / "run.kxr").string()}),
                            errors),
              0)
        << errors.str();
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{".other.kxr.AbC123", "run.kxr"}));
}

TEST(Simulator, WritesScreenshotsTraceAndSoundAndStopsAtTheEndTime) {
    ScratchDirectory dir;
    // ENTER through the speed screen and the logo; SPACE chooses GAME after the intro, by 9.5 s.
    std::ofstream(dir.path() / "keys.txt") << "0 down ENTER\n0 down SPACE\n10 up ENTER\n";
    SimulatorOptions o = options(
        {"--dir", dir.path().string(), "--keys", (dir.path() / "keys.txt").string(), "--shot",
         "10.1:" + (dir.path() / "play.png").string(), "--trace",
         (dir.path() / "trace.jsonl").string(), "--wav", (dir.path() / "sound.wav").string()});
    std::ostringstream errors;
    EXPECT_EQ(run_simulator(o, errors), 0);
    EXPECT_EQ(errors.str(), "");

    // By default the run ends one second after the last scripted event: at 11 s.
    const Bytes wav = read_file(dir.path() / "sound.wav");
    EXPECT_EQ(wav.size(), 44u + 2 * 48000 * 11);

    // At 10.1 s the first wave shows: the border in colour 1 around the field.
    const ReadPng play = read_png(dir.path() / "play.png");
    ASSERT_EQ(play.width, 320u);
    ASSERT_EQ(play.height, 200u);
    EXPECT_EQ(play.bit_depth, 8);
    EXPECT_EQ(play.colour_type, 3);
    ASSERT_EQ(play.palette.size(), 256u * 3);
    EXPECT_EQ(play.samples[0], 1);
    EXPECT_EQ(play.samples[10 * 320 + 10], 0);
    EXPECT_EQ(play.samples[199 * 320 + 319], 1);
    EXPECT_EQ(play.palette[3 * 1 + 2], 170) << "index 1 is the BIOS's blue";

    const Bytes trace = read_file(dir.path() / "trace.jsonl");
    EXPECT_NE(std::string(trace.begin(), trace.end()).find(R"("ev":"mode","mode":"play")"),
              std::string::npos);
}

// A PNG of the menu screen as the screen it shows.
platform::Picture menu_screen_of(const ReadPng& png) {
    platform::IndexedImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels = png.samples;
    return picture_of(image);
}

TEST(Simulator, AWholeRunFromTheSpeedScreenToExit) {
    ScratchDirectory dir;
    // At the speed 400 (no speed file): the speed screen, the logo, the intro until 10.44 s;
    // in the menu the sounds off and the music on to SPACE DANCE, then GAME; three seconds of
    // the first wave, the pause, ENTER back to the menu; the nine help pages; EXIT, and a key.
    std::ofstream(dir.path() / "keys.txt") << R"(0.5 tap ENTER
2 tap ENTER
11 tap DOWN
11.3 tap SPACE
11.6 tap DOWN
11.9 tap SPACE
12.2 tap UP
12.5 tap UP
12.8 tap SPACE
16 tap ESC
17 tap ENTER
18 tap DOWN
18.3 tap DOWN
18.6 tap DOWN
18.9 tap DOWN
19.2 tap SPACE
20 tap ENTER
21 tap ENTER
22 tap ENTER
23 tap ENTER
24 tap ENTER
25 tap ENTER
26 tap ENTER
27 tap ENTER
28 tap ENTER
29 tap DOWN
29.5 tap SPACE
31 tap Q
)";
    const std::filesystem::path trace_file = dir.path() / "trace.jsonl";
    SimulatorOptions o =
        options({"--dir", dir.path().string(), "--keys", (dir.path() / "keys.txt").string(),
                 "--until", "60", "--trace", trace_file.string(), "--shot",
                 "17.5:" + (dir.path() / "menu.png").string(), "--shot",
                 "23.5:" + (dir.path() / "help.png").string()});
    std::ostringstream errors;
    EXPECT_EQ(run_simulator(o, errors), 1) << "EXIT ends the program with the status 1";
    EXPECT_EQ(errors.str(), "");

    const std::vector<std::string> lines = lines_of_file(trace_file);
    // Each change is written at once; the new tune is loaded after the file is written.
    const auto files = events_of(lines, "file");
    std::vector<Bytes> settings;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].find(R"("name":"korvanex.snd","op":"write")") == std::string::npos) continue;
        settings.push_back(bytes_of(files[i]));
        if (settings.size() == 2) {
            ASSERT_LT(i + 1, files.size());
            EXPECT_NE(files[i + 1].find(R"("name":"musarabi.dat","op":"read")"), std::string::npos)
                << files[i + 1];
        }
    }
    EXPECT_EQ(settings, (std::vector<Bytes>{{5, 4, 2, 1}, {5, 4, 3, 1}}));
    EXPECT_EQ(read_file(dir.path() / "korvanex.snd"), (Bytes{5, 4, 3, 1}));

    // Start-up's menu screen; the menu; play through text mode; the menu again after the
    // pause; text mode at EXIT.
    const auto modes = events_of(lines, "mode");
    const std::pair<const char*, double> expected_modes[] = {{"menu", 0},     {"menu", 10.44},
                                                             {"text", 12.92}, {"play", 12.92},
                                                             {"menu", 17},    {"text", 29.62}};
    ASSERT_EQ(modes.size(), std::size(expected_modes));
    for (std::size_t i = 0; i < modes.size(); ++i) {
        EXPECT_NE(modes[i].find(std::string(R"("mode":")") + expected_modes[i].first + "\""),
                  std::string::npos)
            << modes[i];
        EXPECT_NEAR(time_of(modes[i]), expected_modes[i].second, 0.01) << modes[i];
    }
    const auto console = events_of(lines, "console");
    ASSERT_GE(console.size(), 2u);
    std::string printed;
    for (const std::string& line : console)
        printed += line;
    EXPECT_NE(printed.find("GAME PAUSED"), std::string::npos);
    EXPECT_EQ(printed.find("GAME OVER"), std::string::npos);
    EXPECT_NE(console.back().find(closing_banner), std::string::npos) << console.back();
    EXPECT_NEAR(time_of(console.back()), 29.62, 0.01);
    EXPECT_EQ(lines.back(), R"({"t":31.000000,"ev":"exit","status":1})");

    // The menu after the pause shows the settings chosen; page 5 of the help waits for ENTER.
    const platform::Picture menu = menu_screen_of(read_png(dir.path() / "menu.png"));
    EXPECT_EQ(text_mismatch(menu, 20, 60, "SOUNDS OFF", 2, 0), "");
    EXPECT_EQ(text_mismatch(menu, 20, 80, "MUSIC: SPACE DANCE", 2, 0), "");
    const platform::Picture help = menu_screen_of(read_png(dir.path() / "help.png"));
    EXPECT_EQ(text_mismatch(help, 20, 10, "ROBOT", 2, 0), "");
}

// A trace line's time in microseconds, and the line at another time.
std::int64_t microseconds_of(const std::string& line) {
    const std::size_t at = line.find("\"t\":") + 4;
    const std::size_t point = line.find('.', at);
    return std::stoll(line.substr(at, point - at)) * 1'000'000 +
           std::stoll(line.substr(point + 1, 6));
}

std::string at_microseconds(const std::string& line, std::int64_t microseconds) {
    const std::size_t at = line.find("\"t\":") + 4;
    return line.substr(0, at) + platform::seconds_text(microseconds * 1000) +
           line.substr(line.find(',', at));
}

TEST(Simulator, AMinuteOfTheSpeedScreenBelowZeroTakesAMoment) {
    // From an empty speed file and a tap of LEFT the speed is -1: no step waits, and the ball
    // goes 2 pixels a step of four key reads (4 microseconds), round the screen in 146 steps.
    // Every key, the screenshot and the end come a minute and 102740 rounds later in one run
    // than in the other: the speed screen must meet them exactly as it did, only later. Each
    // run, and each recording's replay, takes half an hour when every step is run.
    constexpr std::int64_t round = 146 * 4;
    constexpr std::int64_t shift = 102'740 * round;  // 60.00016 seconds
    struct Run {
        std::vector<std::string> trace;
        Bytes shot;
    };
    // 0 when the simulator ran to its end in a child process with nothing to say.
    const auto runs_quietly = [](const SimulatorOptions& o) {
        return run_in_child([&] {
            std::ostringstream errors;
            return run_simulator(o, errors) == 0 && errors.str().empty() ? 0 : 1;
        });
    };
    const auto run = [&](std::int64_t later) {
        ScratchDirectory dir;
        write_file(dir.path() / "speed.spa", {});
        const auto at = [&](std::int64_t microseconds) {
            return platform::seconds_text((microseconds + later) * 1000);
        };
        // Each RIGHT goes up as soon as its press has been read: one step, one more.
        std::ofstream(dir.path() / "keys.txt") << "0.001 down LEFT\n0.001001 up LEFT\n"
                                               << at(12'000) << " down RIGHT\n"
                                               << at(12'001) << " up RIGHT\n"
                                               << at(13'000) << " down RIGHT\n"
                                               << at(13'001) << " up RIGHT\n"
                                               << at(20'000) << " tap ENTER\n";
        const std::filesystem::path trace = dir.path() / "trace.jsonl";
        const std::filesystem::path shot = dir.path() / "ball.png";
        const std::filesystem::path recording = dir.path() / "run.kxr";
        const SimulatorOptions o =
            options({"--dir", dir.path().string(), "--keys", (dir.path() / "keys.txt").string(),
                     "--until", at(200'000), "--trace", trace.string(), "--shot",
                     at(16'450) + ":" + shot.string(), "--record", recording.string()});
        const int status = runs_quietly(o);
        EXPECT_EQ(status, 0) << "the run " << later << " microseconds later stopped at its end "
                             << "time with nothing to say (-1: it was still running after 20 s)";
        // Its replay goes round the loop as the run did.
        const SimulatorOptions replay = options({"--replay", recording.string()});
        const int replayed = runs_quietly(replay);
        EXPECT_EQ(replayed, 0) << "the replay of the run " << later << " microseconds later was "
                               << "not exact (-1: it was still running after 20 s)";
        return Run{lines_of_file(trace), read_file(shot)};
    };
    const Run soon = run(0);
    Run late = run(shift);
    for (std::string& line : late.trace)
        if (const std::int64_t t = microseconds_of(line); t >= shift)
            line = at_microseconds(line, t - shift);
    EXPECT_EQ(late.trace, soon.trace);
    EXPECT_FALSE(soon.shot.empty());
    EXPECT_TRUE(late.shot == soon.shot) << "the screenshots differ";
    // -1, and two steps up: one dash, written when ENTER is read after the step's wait.
    const auto files = events_of(soon.trace, "file");
    const auto written = std::find_if(files.begin(), files.end(), [](const std::string& line) {
        return line.find(R"("name":"speed.spa","op":"write","bytes":[45]})") != std::string::npos;
    });
    ASSERT_NE(written, files.end()) << "no write of one dash into speed.spa";
    EXPECT_NEAR(time_of(*written), 0.02, 0.0002) << *written;
}

TEST(Simulator, ABadKeyScriptIsReportedWithItsLine) {
    ScratchDirectory dir;
    std::ofstream(dir.path() / "keys.txt") << "1 tap ENTER\n2 tap PANIC\n";
    std::ostringstream errors;
    EXPECT_EQ(run_simulator(options({"--keys", (dir.path() / "keys.txt").string()}), errors), 2);
    EXPECT_NE(errors.str().find("line 2: unknown key 'PANIC'"), std::string::npos) << errors.str();
}

}  // namespace
