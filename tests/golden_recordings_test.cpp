// The golden recordings: runs that cover the game, each replayed with every checkpoint
// checked. When the game's behaviour changes on purpose, make them again with
// scripts/make-golden-recordings; when it changes by accident, the failure names the first
// checkpoint, with its frame, that differs.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "app/simulator.h"
#include "test_machine.h"

namespace {

const std::filesystem::path& recordings = recordings_directory;

std::set<std::string> names_with(const std::string& extension) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(recordings))
        if (entry.path().extension() == extension) names.insert(entry.path().stem().string());
    return names;
}

TEST(GoldenRecordings, EveryKeyScriptHasItsRecording) {
    EXPECT_EQ(names_with(".keys"), names_with(".kxr"))
        << "make them again: scripts/make-golden-recordings";
    EXPECT_GE(names_with(".kxr").size(), 4u);
}

TEST(GoldenRecordings, EachReplaysWithEveryCheckpointEqual) {
    for (const std::string& name : names_with(".kxr")) {
        SimulatorOptions options =
            parse_simulator_options({"--replay", (recordings / (name + ".kxr")).string()});
        options.data_directory = data_directory;
        std::ostringstream errors;
        EXPECT_EQ(run_simulator(options, errors), 0)
            << errors.str()
            << "(if the game was meant to change, make the recordings again: "
               "scripts/make-golden-recordings)";
        EXPECT_EQ(errors.str(), "") << name;
    }
}

}  // namespace
