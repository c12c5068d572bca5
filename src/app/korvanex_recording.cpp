/*
 * Runs the game in one of three ways: replaying a file, recording to a chosen file, or recording
 * to the last run's file. take_recording_options sorts out the arguments and
 * run_recorded_real_game picks the way. record() taps the run and passes what the recorder gathers
 * to a writer, while replay() puts the recorded program in the game's place and lets a viewer
 * steer it through controls shared with the watch. Both end in run_real_game, with its options
 * changed to suit.
 */
#include "app/korvanex_recording.h"

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

#include "app/option_folders.h"
#include "app/recorded_game.h"
#include "app/replay_watch.h"
#include "app/user_folder.h"
#include "platform/atomic_file.h"
#include "platform/host/viewer_commands.h"
#include "platform/sdl/window_margin.h"
#include "recording/recorded_files.h"
#include "recording/recorder.h"
#include "recording/recording_writer.h"
#include "recording/replay_index.h"
#include "recording/replay_viewer.h"
#include "shell/start_up.h"

namespace {

// The game's own status is returned even when the recording could not be written: that costs a
// warning, not the run.
int record(RealGameOptions options, const std::filesystem::path& file, std::ostream& errors) {
    platform::Recorder recorder(
        recording_start(platform::RecordedMachine::real_machine, std::time(nullptr),
                        options.current_directory, options.data_directory),
        game_state_digests());
    // The disk is the writer's thread's: the game's thread only hands it what is new.
    platform::RecordingWriter writer(file);
    bool warned = false;
    // Asked at each new part and once more at the end, so `warned` keeps a lasting failure down to
    // a single line.
    const auto warn_once = [&] {
        if (warned || !writer.failed()) return;
        warned = true;
        errors << "korvanex: cannot write the recording " << file.string()
               << "; it holds the run only as far as it was written\n";
    };
    recorder.keep_while_recording([&](std::vector<std::uint8_t> part) {
        warn_once();
        writer.append(std::move(part));
    });
    options.tap = &recorder;
    const int status = run_real_game(options);
    // The writer has to finish before the last check, or a failure in the final parts would go
    // unreported.
    writer.finish();
    warn_once();
    return status;
}

// Each lookup gives 0 for a code that is not of its kind, which leads on to the next and at last
// to the bare code.
std::string wave_text(std::int32_t code) {
    if (const int number = platform::game_wave_number(code))
        return "wave " + std::to_string(number);
    if (const int number = platform::practice_wave_number(code))
        return "practice " + std::to_string(number);
    return "wave code " + std::to_string(code);
}

// The margin of a watched replay: where it is of how long, the wave, the pace and what it does;
// the keys held then; a bar along the replay with each wave's start and each game over.
platform::MarginContent watch_margin(const platform::ReplayViewer& viewer,
                                     const platform::ReplayControls& controls) {
    const platform::ReplayViewer::Status status = viewer.status();
    platform::MarginContent margin;
    // Returns before anything below asks for viewer.index(), which is dereferenced there without a
    // check.
    if (!status.indexed) {
        margin.left = "reading the recording";
        return margin;
    }
    // Built by appending: GCC 12's optimiser warns falsely of an overlap in "  " + string.
    std::string& left = margin.left;
    left.append(platform::replay_time_text(status.position))
        .append(" / ")
        .append(platform::replay_time_text(status.length));
    if (status.wave) left.append("  ").append(wave_text(status.wave->code));
    left.append("  ").append(platform::replay_speed_text(status.speed_step));
    // The order decides which single word shows: a replay that has ended says so even if it is
    // also seeking or paused, and seeking hides paused.
    if (status.ended)
        left.append(controls.out_of_step.load() ? "  out of step" : "  the end");
    else if (status.seeking)
        left.append("  seeking");
    else if (status.paused)
        left.append("  paused");
    for (std::size_t code = 0; code < status.keys.size(); ++code)
        if (status.keys[code])
            margin.right.append(margin.right.empty() ? "" : " ")
                .append(platform::key_name(static_cast<int>(code)));
    // A time as a fraction of the replay's length: 30 s into 120 s gives 0.25. A length of 0 gives
    // 0.0 instead of a division by zero.
    const auto along = [&](std::int64_t time) {
        return status.length > 0 ? static_cast<double>(time) / static_cast<double>(status.length)
                                 : 0.0;
    };
    margin.progress = along(status.position);
    for (const platform::ReplayIndex::Wave& wave : viewer.index()->waves)
        margin.marks.push_back(along(wave.began));
    for (const std::int64_t over : viewer.index()->game_overs())
        margin.warnings.push_back(along(over));
    return margin;
}

// Status 2 means the recording could not be used and no window was opened; 3 means the game ran
// but went out of step. The status of run_real_game itself is not passed on.
int replay(RealGameOptions options, const std::filesystem::path& file,
           const std::optional<platform::ReplayPosition>& start, std::ostream& errors) {
    platform::Recording recording;
    std::function<void()> program;
    std::unique_ptr<platform::ReplayDirectory> directory;
    try {
        recording = platform::load_recording(file);
        program = recorded_program(recording);
        directory =
            std::make_unique<platform::ReplayDirectory>(recording.state_files, state_file_names());
        // Differing data files only bring a warning: the replay still starts, and going out of
        // step is what fails it.
        const std::string warning = data_files_warning(recording, options.data_directory);
        if (!warning.empty()) errors << "korvanex: " << warning << "\n";
    } catch (const platform::RecordingError& error) {
        errors << "korvanex: " << error.what() << "\n";
        return 2;
    }
    platform::ReplayControls controls;
    ReplayWatch watch(recording, std::move(program), *directory, controls);
    if (start)
        watch.start_at(*start, [&errors, &file](const std::string& why) {
            errors << "korvanex: " << file.string() << ": " << why << "\n";
        });
    platform::ReplayViewer viewer(controls);
    // Has to be copied before the next line points current_directory at the replay's own
    // directory; screenshots then still go to the player's folder.
    options.screenshot_folder = options.current_directory;
    options.current_directory = directory->path();
    options.tap = nullptr;
    // These callbacks hold references to locals of this function, which is sound because
    // run_real_game returns before any of them goes away.
    options.program = [&watch] { watch.run(); };
    options.viewer = [&viewer](platform::ViewerCommand command) { return viewer.command(command); };
    options.margin = [&viewer, &controls] { return watch_margin(viewer, controls); };
    run_real_game(options);
    if (watch.outcome() == platform::Replayer::Outcome::out_of_step) {
        errors << "korvanex: " << file.string() << ": " << watch.message()
               << recording_version_note(recording) << "\n";
        return 3;
    }
    return 0;
}

}  // namespace

RecordingChoice take_recording_options(std::vector<std::string>& arguments) {
    RecordingChoice choice;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--seek") {
            if (i + 1 >= arguments.size())
                throw RecordingUsageError("--seek needs a time (5:30) or a wave (wave:30)");
            if (choice.seek) throw RecordingUsageError("--seek is given twice");
            std::string error;
            // The increment skips the value, so it is neither read as an option nor left in
            // `rest`.
            choice.seek = platform::parse_replay_position(arguments[++i], error);
            if (!choice.seek) throw RecordingUsageError("--seek " + error);
            continue;
        }
        if (option != "--record" && option != "--replay") {
            rest.push_back(option);
            continue;
        }
        if (i + 1 >= arguments.size()) throw RecordingUsageError(option + " needs a file");
        // One path serves both options, as `chosen` refers to the field to fill. The word after
        // the option is taken whatever it is: in "--record --replay" the file is named "--replay".
        auto& chosen = option == "--record" ? choice.record : choice.replay;
        if (chosen) throw RecordingUsageError(option + " is given twice");
        chosen = arguments[++i];
    }
    if (choice.record && choice.replay)
        throw RecordingUsageError("--record and --replay do not go together");
    // Checked after the loop, so the order does not matter: "--seek 5:30 --replay FILE" is as good
    // as the other way round.
    if (choice.seek && !choice.replay) throw RecordingUsageError("--seek is of a --replay");
    // Replaced only once everything was accepted; when an error is thrown the caller's arguments
    // are unchanged.
    arguments = std::move(rest);
    return choice;
}

std::filesystem::path last_run_file() {
    const std::filesystem::path folder = user_folder("XDG_STATE_HOME", ".local/state");
    // An empty folder is passed on as it is, since appending to it would give a path relative to
    // the current directory.
    return folder.empty() ? folder : folder / "korvanex" / "last.kxr";
}

int run_recorded_real_game(RealGameOptions options, const RecordingChoice& choice,
                           std::ostream& errors) {
    if (choice.replay) return replay(std::move(options), *choice.replay, choice.seek, errors);
    if (choice.record) {
        // Refused before the run, as every output of either program is.
        if (const std::string refusal = output_place_refusal("--record", *choice.record);
            !refusal.empty()) {
            errors << "korvanex: " << refusal << "\n";
            return 2;
        }
        // A bare name such as "run.kxr" has no parent path, so the current directory is named
        // outright.
        platform::remove_stale_temporaries(choice.record->has_parent_path()
                                               ? choice.record->parent_path()
                                               : std::filesystem::path("."),
                                           choice.record->filename());
        return record(std::move(options), *choice.record, errors);
    }
    const std::filesystem::path last = last_run_file();
    std::error_code error;
    // create_directories gives false for a folder that is already there, so is_directory decides
    // whether that was a failure.
    if (last.empty() || !(std::filesystem::create_directories(last.parent_path(), error) ||
                          std::filesystem::is_directory(last.parent_path(), error))) {
        errors << "korvanex: no place to keep the last run's recording\n";
        // Without a place for the recording the game is still played, just not recorded; a refused
        // --record file above ends the run instead, as the player asked for that one.
        return run_real_game(options);
    }
    platform::remove_stale_temporaries(last.parent_path(), last.filename());
    return record(std::move(options), last, errors);
}
