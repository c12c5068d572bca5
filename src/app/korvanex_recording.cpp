#include "app/korvanex_recording.h"

#include <cstdlib>
#include <ctime>
#include <memory>

#include "app/option_folders.h"
#include "app/recorded_game.h"
#include "app/user_folder.h"
#include "platform/atomic_file.h"
#include "recording/recorded_files.h"
#include "recording/recorder.h"
#include "recording/recording_writer.h"
#include "recording/replayer.h"
#include "shell/start_up.h"

namespace {

constexpr int fast_speed = 4;

int record(RealGameOptions options, const std::filesystem::path& file, std::ostream& errors) {
    platform::Recorder recorder(
        recording_start(platform::RecordedMachine::real_machine, std::time(nullptr),
                        options.current_directory, options.data_directory),
        game_state_digests());
    // The disk is the writer's thread's: the game's thread only hands it what is new.
    platform::RecordingWriter writer(file);
    bool warned = false;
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
    writer.finish();
    warn_once();
    return status;
}

int replay(RealGameOptions options, const std::filesystem::path& file, std::ostream& errors) {
    std::optional<platform::Replayer> replayer;
    std::unique_ptr<platform::ReplayDirectory> directory;
    platform::ReplayControls controls;
    try {
        platform::Recording recording = platform::load_recording(file);
        options.program = recorded_program(recording);
        directory =
            std::make_unique<platform::ReplayDirectory>(recording.state_files, state_file_names());
        const std::string warning = data_files_warning(recording, options.data_directory);
        if (!warning.empty()) errors << "korvanex: " << warning << "\n";
        replayer.emplace(std::move(recording), game_state_digests(), &controls);
    } catch (const platform::RecordingError& error) {
        errors << "korvanex: " << error.what() << "\n";
        return 2;
    }
    options.current_directory = directory->path();
    options.tap = &*replayer;
    options.viewer_key = [&controls](SDL_Scancode key) {
        if (key == SDL_SCANCODE_ESCAPE) return false;
        if (key == SDL_SCANCODE_SPACE) controls.paused.store(!controls.paused.load());
        if (key == SDL_SCANCODE_RIGHT)
            controls.speed.store(controls.speed.load() == 1 ? fast_speed : 1);
        return true;
    };
    run_real_game(options);
    if (replayer->outcome() == platform::Replayer::Outcome::out_of_step) {
        errors << "korvanex: " << file.string() << ": " << replayer->message()
               << recording_version_note(replayer->recording()) << "\n";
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
        if (option != "--record" && option != "--replay") {
            rest.push_back(option);
            continue;
        }
        if (i + 1 >= arguments.size()) throw RecordingUsageError(option + " needs a file");
        auto& chosen = option == "--record" ? choice.record : choice.replay;
        if (chosen) throw RecordingUsageError(option + " is given twice");
        chosen = arguments[++i];
    }
    if (choice.record && choice.replay)
        throw RecordingUsageError("--record and --replay do not go together");
    arguments = std::move(rest);
    return choice;
}

std::filesystem::path last_run_file() {
    const std::filesystem::path folder = user_folder("XDG_STATE_HOME", ".local/state");
    return folder.empty() ? folder : folder / "korvanex" / "last.kxr";
}

int run_recorded_real_game(RealGameOptions options, const RecordingChoice& choice,
                           std::ostream& errors) {
    if (choice.replay) return replay(std::move(options), *choice.replay, errors);
    if (choice.record) {
        // Refused before the run, as every output of either program is.
        if (const std::string refusal = output_place_refusal("--record", *choice.record);
            !refusal.empty()) {
            errors << "korvanex: " << refusal << "\n";
            return 2;
        }
        platform::remove_stale_temporaries(choice.record->has_parent_path()
                                               ? choice.record->parent_path()
                                               : std::filesystem::path("."),
                                           choice.record->filename());
        return record(std::move(options), *choice.record, errors);
    }
    const std::filesystem::path last = last_run_file();
    std::error_code error;
    if (last.empty() || !(std::filesystem::create_directories(last.parent_path(), error) ||
                          std::filesystem::is_directory(last.parent_path(), error))) {
        errors << "korvanex: no place to keep the last run's recording\n";
        return run_real_game(options);
    }
    platform::remove_stale_temporaries(last.parent_path(), last.filename());
    return record(std::move(options), last, errors);
}
