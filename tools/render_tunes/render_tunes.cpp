// Renders the music files as the game sounds them at the default speed, one pass each, through
// the real machine's own speaker, square wave and filter:  render_tunes DATA_DIR OUT_DIR [PASSES]
//
// A frame of play sets its note, holds it for the frame's delay of 400 units (40 ms) and then
// silences the speaker; the rest of the frame's work takes no time here.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "make_data/tune_builder.h"
#include "platform/host/speaker_output.h"
#include "platform/runtime.h"
#include "platform/speaker.h"
#include "platform/virtual/speaker_recording.h"

namespace {

constexpr int sample_rate = platform::SpeakerOutput::sample_rate;
constexpr std::int64_t frame_nanoseconds = 400 * platform::delay_unit_nanoseconds;  // speed 400

const char* const music_files[] = {"muspop.dat", "musarabi.dat", "muscurse.dat", "musgrazy.dat"};

// The port writes of the run-time's sound(hz).
void sound(platform::Speaker& speaker, int hz) {
    if (hz == 0) {
        speaker.write_port(0x61, static_cast<std::uint8_t>(speaker.read_port(0x61) & ~3));
        return;
    }
    const int divisor = 1193046 / hz;
    speaker.write_port(0x43, 0xB6);
    speaker.write_port(0x42, static_cast<std::uint8_t>(divisor & 0xFF));
    speaker.write_port(0x42, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
    speaker.write_port(0x61, static_cast<std::uint8_t>(speaker.read_port(0x61) | 3));
}

std::vector<std::int16_t> render(const std::vector<std::int8_t>& pass, int passes) {
    platform::Speaker speaker;
    platform::GamePace pace;
    platform::SpeakerOutput output(pace);
    std::int64_t time = 0;
    for (int p = 0; p < passes; ++p)
        for (const std::int8_t value : pass) {
            sound(speaker, value);
            output.change(time, speaker.frequency(), time);
            time += frame_nanoseconds;
            sound(speaker, 0);
            output.change(time, speaker.frequency(), time);
        }
    // The audio device asks for a buffer at a time; each call is made at the moment that maps
    // game time 0 to the first sample.
    constexpr int buffer = 512;
    const std::int64_t total = time * sample_rate / 1'000'000'000 + buffer;
    std::vector<std::int16_t> samples;
    std::vector<float> chunk(buffer);
    for (std::int64_t position = 0; position < total; position += buffer) {
        const double ahead =
            static_cast<double>(position + buffer + platform::SpeakerOutput::headroom_samples);
        output.fill(chunk.data(), buffer, std::llround(ahead * 1e9 / sample_rate));
        for (const float sample : chunk)
            samples.push_back(
                static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767)));
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: render_tunes DATA_DIR OUT_DIR [PASSES]\n";
        return 2;
    }
    const std::filesystem::path data = argv[1], out = argv[2];
    const int passes = argc == 4 ? std::max(1, std::atoi(argv[3])) : 1;
    std::filesystem::create_directories(out);
    for (const char* name : music_files) {
        std::ifstream in(data / name, std::ios::binary);
        if (!in) {
            std::cerr << "render_tunes: cannot read " << (data / name).string() << "\n";
            return 1;
        }
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        const std::filesystem::path wav =
            out / std::filesystem::path(name).replace_extension(".wav");
        if (!platform::write_wav(wav, render(tunes::pass_of(bytes), passes), sample_rate)) {
            std::cerr << "render_tunes: cannot write " << wav.string() << "\n";
            return 1;
        }
        std::cout << wav.string() << "\n";
    }
    return 0;
}
