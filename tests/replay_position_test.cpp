/*
 * Holds parse_replay_position to two tables: texts it must turn into either a time in seconds or a
 * wave number, and texts it must refuse with an exact message. Each row gets an error string of
 * its own, so no message carries over from one row to the next.
 */
#include <gtest/gtest.h>

#include "recording/replay_position.h"

namespace {

using platform::parse_replay_position;

TEST(ReplayPosition, TimesAndWavesAreReadAsAPlayerWritesThem) {
    const struct {
        const char* text;
        std::optional<double> seconds;
        std::optional<int> wave;
    } cases[] = {
        {"330", 330, {}},
        {"0", 0, {}},
        {"12.25", 12.25, {}},
        {"5:30", 330, {}},
        {"0:00.5", 0.5, {}},
        {"90:00", 5400, {}},  // minutes past the hour without hours
        {"1:02:03.5", 3723.5, {}},
        {"00:59:59", 3599, {}},
        {"4611686018", 4611686018.0, {}},  // the furthest the virtual clock reaches
        {"wave:30", {}, 30},
        {"wave:1", {}, 1},
        {"wave:52", {}, 52},
        {"Wave:07", {}, 7},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto position = parse_replay_position(c.text, error);
        ASSERT_TRUE(position) << c.text << ": " << error;
        // Both fields are compared in each row, so a time must leave the wave empty and a wave the
        // seconds. The fractions used (.25 and .5) are exact in binary, so the doubles can be
        // compared for equality.
        EXPECT_EQ(position->seconds, c.seconds) << c.text;
        EXPECT_EQ(position->wave, c.wave) << c.text;
    }
}

TEST(ReplayPosition, WhatNamesNoPlaceIsRefusedSayingWhy) {
    // Each reason ends in an opening quote; the loop adds the refused text and the closing quote.
    const std::string form = "takes a time (330, 5:30 or 1:02:03.5) or a wave (wave:30), not '";
    // Only the first number may pass 59: 90:00 is a time, 1:60:00 is not.
    const std::string clock =
        "takes minutes and seconds of two digits below 60 after a colon, not '";
    // The colon picks the reason: "wave" alone gets the general one, "wave:" this one.
    const std::string waves = "takes a wave from 1 to 52, not '";
    const std::string far = "takes a time a replay reaches (at most 4611686018 seconds), not '";
    const std::pair<const char*, std::string> cases[] = {
        {"", form},
        {"soon", form},
        {"-5", form},
        {"+5", form},
        {" 5", form},
        {"5.", form},
        {".5", form},
        {"1e3", form},
        {"5:30:", form},
        {":30", form},
        {"1:2:3:4", form},
        {"5.5:30", form},  // a fraction only on the seconds
        {"wave", form},
        {"5:3", clock},  // 5:03 or 5:30?
        {"5:75", clock},
        {"1:60:00", clock},
        {"5:030", clock},
        {"wave:0", waves},
        {"wave:53", waves},
        {"wave:", waves},
        {"wave:-1", waves},
        {"wave:3.5", waves},
        {"wave:99999999999999999999999", waves},
        {"4611686018.5", far},
        {"99999999999999999999999999", far},
        {"1281023894:00:00", far},
    };
    for (const auto& [text, reason] : cases) {
        std::string error;
        EXPECT_FALSE(parse_replay_position(text, error)) << text;
        EXPECT_EQ(error, reason + text + "'") << text;
    }
}

}  // namespace
