/*
 * Checks the path of a tune from its text source to the bytes the game plays. Small sources are
 * written to a scratch folder and read by read_tune(), which yields 996 frame values, warnings
 * about chords, or a DataError naming the line. encode() then turns the frames into file bytes,
 * and pass_of() takes those back to frames as the game would hear them. The last test applies the
 * length, variety and tuning rules to the real tunes in the assets directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "make_data/data_builder.h"
#include "make_data/tune_builder.h"
#include "platform/runtime.h"
#include "test_machine.h"

namespace {

// A tune source in a scratch folder: "file t.dat", the body from line 2, then a rest of
// `padding` frames.
struct TuneSource {
    ScratchDirectory folder;

    std::filesystem::path write(const std::string& body, int padding) {
        const std::filesystem::path path = folder.path() / "t.txt";
        std::ofstream(path) << "file t.dat\n"
                            << body << "\n"
                            << (padding > 0 ? "r:" + std::to_string(padding) : "") << "\n";
        return path;
    }
};

// Gives the message of a DataError, or a text that matches no expected message if the source was
// accepted. Exceptions of other types pass through and fail the test.
std::string fault_of(const std::filesystem::path& path) {
    try {
        tunes::read_tune(path);
    } catch (const DataError& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(TuneBuilder, ThePaletteIsWhatTheGameSounds) {
    TestMachine t;
    // The whole range of a signed byte is tried, since a frame can hold any of these values. The
    // builder picks its nearest tones by heard_frequency(), so a difference from the speaker would
    // put notes out of tune.
    for (int value = -128; value <= 127; ++value) {
        t.run([&] { platform::sound(value); });
        EXPECT_DOUBLE_EQ(tunes::heard_frequency(value), t.machine.speaker.frequency())
            << "value " << value;
    }
}

TEST(TuneBuilder, NotesPhrasesRepeatsArpeggiosAndGapsBecomeFrames) {
    TuneSource source;
    const std::string body = R"(
        phrase two          # len and gap end with the phrase; values are never moved
          len 2 gap 1
          A1 v18:3
        end
        G2:2 C4 D1          # 98 Hz, 257 Hz and 36.8 Hz are the nearest tones
        |: |: r :| E2 :|2   # nested: rest, rest, E2, twice
        [A2 E2 B1]:4        # an arpeggio cycles frame by frame
        @two @two+12
        F#1 r:2)";
    // In order: G2 twice, C4 as 17, D1 as -36, six frames of nested repeat, four of arpeggio, then
    // the phrase twice. Its A1 lasts two frames with a gap of one, giving 55 0, and v18:3 gives 18
    // 18 0. Moved up by 12, A1 becomes 110 while v18 stays. F#1 and two rests complete the 27
    // frames.
    const std::vector<int> expected = {98, 98, 17, -36, 0, 0,   82, 0,  0,  82, 110, 82, 62, 110,
                                       55, 0,  18, 18,  0, 110, 0,  18, 18, 0,  -30, 0,  0};
    const tunes::Tune tune = tunes::read_tune(source.write(body, 996 - 27));
    EXPECT_EQ(tune.file, "t.dat");
    ASSERT_EQ(tune.frames.size(), 996u);
    EXPECT_EQ(std::vector<int>(tune.frames.begin(), tune.frames.begin() + 27), expected);
    EXPECT_EQ(std::count(tune.frames.begin() + 27, tune.frames.end(), 0), 996 - 27);
}

TEST(TuneBuilder, RefusesWhatTheSpeakerOrTheFileCannotCarryAndNamesTheLine) {
    // The number is the padding that brings a source to 996 frames, so that the length is not what
    // gets refused; the two cases about the length itself use 0. A value is stored as value + 47
    // in one byte: -21 becomes 26, -34 becomes 13, and -48 wraps to 255.
    const std::tuple<const char*, int, const char*> cases[] = {
        // no value within 50 cents (the nearest, 257 Hz, is 70 cents above B3)
        {"D4", 995, ":2: D4 (293.7 Hz) is out of reach"},
        {"phrase p B2 end\n@p+12", 995,
         ":2: B2 moved 12 semitones, played at line 3 (246.9 Hz) is out of reach"},
        // the nearest value's byte would not survive the file
        {"C#3", 995, ":2: C#3 is the value -21, but its byte 26 ends the text-mode read"},
        {"v-48", 995, ":2: v-48: its byte 255 is the end mark"},
        {"v-34", 995, ":2: v-34: its byte 13 is dropped by the text-mode read"},
        // the notation's own faults
        {"r:995", 0, "the tune is 995 frames; a pass is 996"},
        {"r:990 r:7", 0, "the tune is 997 frames; a pass is 996"},
        {"gap 3 E2:3", 993, ":2: a note of 3 frames leaves nothing to sound after a gap of 3"},
        {"H2", 995, ":2: \"H2\" is no note, rest or command"},
        {"v128", 995, ":2: \"128\" is not a number from -128 to 127"},
        {"E2:997", 0, ":2: \"997\" is not a number from 1 to 996"},
        {"|: :|1000000000", 996, ":2: \"1000000000\" is not a number from 1 to 996"},
        {"@nowhere", 996, ":2: no phrase nowhere"},
        {"|: E2", 995, ":2: \"|:\" without \":|\""},
        {"phrase p @p end @p", 996, "phrases nested too deep"},
    };
    for (const auto& [body, padding, fault] : cases) {
        TuneSource source;
        const std::string said = fault_of(source.write(body, padding));
        // A search within the message leaves the path in front of the line number out of the
        // comparison.
        EXPECT_NE(said.find(fault), std::string::npos)
            << "source \"" << body << "\": expected \"" << fault << "\", said \"" << said << "\"";
    }
}

TEST(TuneBuilder, WarnsOnceAboutEachPairOfAChordsTonesOutOfTuneAndBuildsAllTheSame) {
    // Each body fills six frames, hence the padding of 990. The second and third cases lie on
    // either side of the limit: 24.0 cents pass, 26.4 are reported. The expected texts name the
    // lower tone first, even where the chord lists it last. In the case of phrase q only the moved
    // playing is reported; at its written pitch the octave is accepted.
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"[C2 E2 G2]:6", {}},
        // 675.9 cents is 24.0 from a just fifth; 926.4 is 26.4 from a major sixth (900)
        {"[v67 v99]:6", {}},
        {"[v65 v111]:6",
         {":2: v65 (65.0 Hz) and v111 (111.0 Hz) in one chord are 926.4 cents "
          "apart, 26.4 from the nearest just or equal interval"}},
        // the speaker's high tones: an A 57 cents flat of the C, an octave 28 cents wide, and
        // the C under it that mends that octave
        {"[v-19 v3]:6", {"v3 (267.2 Hz) and v-19 (434.7 Hz) in one chord are 842.6 cents apart"}},
        {"[C3 C2 C3]:6", {"C2 (65.0 Hz) and C3 (132.1 Hz) in one chord are 1228.1 cents apart"}},
        {"[C3 v66]:6", {}},
        // each pair once, however often the chord is played; every line for itself
        {"phrase p [v65 v111 v65]:3 end\n@p @p", {":2: v65 (65.0 Hz) and v111"}},
        {"[v65 v111]:3\n[v65 v111]:3", {":2: v65 (65.0 Hz)", ":3: v65 (65.0 Hz)"}},
        {"phrase q [B1 B2]:3 end\n@q @q+1",
         {":2: B1 moved 1 semitones, played at line 3 (65.0 Hz) and B2 moved 1 semitones, "
          "played at line 3 (132.1 Hz)"}},
        // silence in a chord is no tone
        {"[v0 v-19 v0]:6", {}},
    };
    for (const auto& [body, expected] : cases) {
        TuneSource source;
        const tunes::Tune tune = tunes::read_tune(source.write(body, 990));
        EXPECT_EQ(tune.frames.size(), 996u) << body;
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(tune.warnings.size(), expected.size()) << "source \"" << body << "\"";
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NE(tune.warnings[i].find(expected[i]), std::string::npos)
                << "source \"" << body << "\": expected \"" << expected[i] << "\", said \""
                << tune.warnings[i] << "\"";
    }
}

// Frame i is stored in entry i + 1, and frame 995 wraps round to entry 0. Three different values
// at the seam show both the turn and its direction.
TEST(TuneBuilder, TheFileIsTurnedSoThatThePlayerStartsOnTheFirstFrame) {
    tunes::Tune tune{"t.dat", std::vector<std::int8_t>(996, 0), {}};
    tune.frames[0] = 41;
    tune.frames[1] = -19;
    tune.frames[995] = 18;
    const std::vector<std::uint8_t> bytes = tunes::encode(tune);
    ASSERT_EQ(bytes.size(), 996u);
    // The player sounds entry 1 first and entry 0 last.
    EXPECT_EQ(bytes[1], 41 + 47);
    EXPECT_EQ(bytes[2], 28);  // -19 + 47
    EXPECT_EQ(bytes[0], 18 + 47);
    EXPECT_EQ(tunes::pass_of(bytes), tune.frames);

    // Read as the game reads it: a carriage return is dropped, a byte 26 ends the data.
    std::vector<std::uint8_t> with_return = bytes;
    // The extra byte makes the file 997 long; only if it is dropped do the later entries fall back
    // into place.
    with_return.insert(with_return.begin() + 2, 13);
    EXPECT_EQ(tunes::pass_of(with_return), tune.frames);
    std::vector<std::uint8_t> cut = bytes;
    // Entries 3 to 995 are lost, which are frames 2 to 994. Entries 0, 1 and 2 survive as frames
    // 995, 0 and 1, so 993 frames in between are silent.
    cut[3] = 26;
    const std::vector<std::int8_t> heard = tunes::pass_of(cut);
    EXPECT_EQ(heard[0], 41);
    EXPECT_EQ(heard[1], -19);
    EXPECT_EQ(heard[995], 18);
    EXPECT_EQ(std::count(heard.begin() + 2, heard.end() - 1, 0), 993);
}

TEST(TuneBuilder, EveryTuneIsAWholePassOfPlayableNotes) {
    const std::vector<tunes::Tune> built = tunes::read_tunes(assets_directory);
    std::vector<std::string> files;
    for (const tunes::Tune& tune : built) {
        files.push_back(tune.file);
        // A tune that is mostly silence, or one tone, is no tune.
        const auto sounding = std::count_if(tune.frames.begin(), tune.frames.end(),
                                            [](std::int8_t v) { return v != 0; });
        EXPECT_GT(sounding, 996 / 2) << tune.file;
        // The set counts silence as a value too, so a tune with rests needs seven tones besides.
        std::set<int> tones(tune.frames.begin(), tune.frames.end());
        EXPECT_GE(tones.size(), 8u) << tune.file;
        // and its chords are in tune
        for (const std::string& warning : tune.warnings)
            ADD_FAILURE() << warning;
    }
    // Sorted so that the comparison does not depend on the order in which read_tunes() lists them.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"musarabi.dat", "muscurse.dat", "musgrazy.dat",
                                               "muspop.dat"}));
}

}  // namespace
