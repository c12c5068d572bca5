/*
 * Checks how a written key script becomes timed keyboard bytes. key_bytes turns one key's name
 * into the bytes of its press or release, and parse_key_script turns whole lines into a single
 * list of bytes with times in nanoseconds. A script that cannot be read must throw KeyScriptError,
 * whose text names the line at fault.
 */
#include <gtest/gtest.h>

#include "platform/virtual/key_script.h"

namespace {

using platform::ScriptedByte;

TEST(KeyScript, NamesSendTheBytesOfARealKeyboard) {
    struct Case {
        const char* key;
        std::vector<std::uint8_t> down, up;
    };
    // A release repeats the press with bit 7 set in the last byte, 0x1C giving 0x9C, and an E0
    // prefix stays as it is. "1" and "0" are the digit keys; the 0x form gives a raw byte, so
    // 0xE0, with bit 7 already set, is the same both ways.
    const Case cases[] = {
        {"ENTER", {0x1C}, {0x9C}},
        {"KP_ENTER", {0xE0, 0x1C}, {0xE0, 0x9C}},
        {"CTRL", {0x1D}, {0x9D}},
        {"RCTRL", {0xE0, 0x1D}, {0xE0, 0x9D}},
        {"LEFT", {0xE0, 0x4B}, {0xE0, 0xCB}},
        {"KP_LEFT", {0x4B}, {0xCB}},
        {"F5", {0x3F}, {0xBF}},
        {"F12", {0x58}, {0xD8}},
        {"Y", {0x15}, {0x95}},
        {"z", {0x2C}, {0xAC}},
        {"1", {0x02}, {0x82}},
        {"0", {0x0B}, {0x8B}},
        {"0x1c", {0x1C}, {0x9C}},
        {"0xE0", {0xE0}, {0xE0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::key_bytes(c.key, true), c.down) << c.key;
        EXPECT_EQ(platform::key_bytes(c.key, false), c.up) << c.key;
    }
    // An unknown name, or a number too large for a byte, gives an empty result.
    EXPECT_FALSE(platform::key_bytes("HYPER", true));
    EXPECT_FALSE(platform::key_bytes("0x100", true));
}

TEST(KeyScript, EventsComeInTimeOrderAndATapLastsATenthOfASecond) {
    const auto bytes = platform::parse_key_script(
        "# start the game\n"
        "\n"
        "2.5 tap LEFT   # grey arrow\n"
        "1 down SPACE\n"
        "2.55 up SPACE\n");
    // The script's lines are out of order: the release of SPACE at 2.55 s, written last, must fall
    // inside the tap of LEFT from 2.5 to 2.6 s. Both bytes of a grey key carry one time, prefix
    // first.
    const std::vector<std::pair<std::int64_t, std::uint8_t>> expected = {
        {1'000'000'000, 0x39}, {2'500'000'000, 0xE0}, {2'500'000'000, 0x4B},
        {2'550'000'000, 0xB9}, {2'600'000'000, 0xE0}, {2'600'000'000, 0xCB}};
    ASSERT_EQ(bytes.size(), expected.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        EXPECT_EQ(bytes[i].time, expected[i].first) << "byte " << i;
        EXPECT_EQ(bytes[i].byte, expected[i].second) << "byte " << i;
    }
}

TEST(KeyScript, ABadLineIsAnErrorThatNamesIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"1 tap ENTER\n2 press ENTER\n", "line 2: bad action"},
        {"soon tap ENTER\n", "line 1: bad time"},
        {"-1 tap ENTER\n", "line 1: bad time"},
        {"\n\n1 tap HYPER\n", "line 3: unknown key 'HYPER'"},
        {"1 tap\n", "line 1: expected TIME ACTION KEY"},
        {"1 tap ENTER now\n", "line 1: expected TIME ACTION KEY"},
    };
    for (const auto& [script, message] : cases) {
        try {
            platform::parse_key_script(script);
            ADD_FAILURE() << "accepted: " << script;
        } catch (const platform::KeyScriptError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos)
                << "expected '" << message << "', saw '" << error.what() << "'";
        }
    }
}

// A line of any length, or one holding a terminal's control codes, is quoted in a message of a
// line's length with nothing in it a terminal would act on.
TEST(KeyScript, ABadLineIsQuotedShortAndPrintable) {
    const std::string long_key(20'000'000, 'X');
    const std::string eighty(80, 'X');
    // The key and the whole line are each cut to 80 characters before the dots: "1 tap " takes 6
    // of them, which leaves 74 of the X's.
    const std::pair<std::string, std::string> cases[] = {
        {"1 tap " + long_key + "\n",
         "line 1: unknown key '" + eighty + "...' (\"1 tap " + std::string(74, 'X') + "...\")"},
        {"1 tap \x1b[2J\n", "line 1: unknown key '\\x1b[2J' (\"1 tap \\x1b[2J\")"},
        {long_key + " tap ENTER\n", "line 1: bad time '" + eighty + "...' (\"" + eighty + "...\")"},
    };
    for (const auto& [script, message] : cases) {
        try {
            platform::parse_key_script(script);
            // The script is not printed here, as it may be twenty million characters long.
            ADD_FAILURE() << "accepted";
        } catch (const platform::KeyScriptError& error) {
            EXPECT_EQ(std::string(error.what()), "key script " + message);
        }
    }
}

}  // namespace
