#pragma once
// The game's side of a recording: what its state is, which files are its state files, and
// how a recorded run begins.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "recording/recorder.h"
#include "recording/recording.h"

// A digest of the whole of `game`: every plain value in it and the frame buffer's contents;
// for the pointers and the file handle, only what they mean (set or not, open or not), never
// an address, so that two machines, or two builds, agree.
std::uint64_t game_state_digest();
// The same digest with the game's pace, with its sketch of 16 groups of values, and the groups'
// names: what a recording's checkpoints read of the game.
platform::Sketched game_state_reading(const platform::Pace& pace);
platform::StateDigest game_state_digests();

// For a replay that went out of step: which game made the recording, when another did (the
// words to add to the message); empty when this one did.
std::string recording_version_note(const platform::Recording& recording);

// What a recording of a run starting now begins with.
platform::Recording recording_start(platform::RecordedMachine machine, std::int64_t calendar_start,
                                    const std::filesystem::path& current_directory,
                                    const std::filesystem::path& data_directory);

// A warning when the data files a replay will read differ from the recorded run's; empty when
// they agree.
std::string data_files_warning(const platform::Recording& recording,
                               const std::filesystem::path& data_directory);

// The program of a recording of `play_one_wave`.
// At one delay unit a frame the speed goes unsaid ("wave CODE DIFFICULTY"); at another it is
// the program's third number.
std::string one_wave_program(std::int32_t code, std::int8_t difficulty, std::int32_t speed = 1);

// The program a recording ran; throws platform::RecordingError for one this build cannot run.
std::function<void()> recorded_program(const platform::Recording& recording);
