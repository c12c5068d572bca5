/*
 * Follows the global `game` from poll point to poll point and turns changes in it into a list of
 * waves with their outcomes. Both tap calls go through watch, which compares the present state
 * with flags kept from the last look, then pass on to the inner tap. wave_ended closes the newest
 * wave and tells the subclass hook. json changes nothing and writes what has been gathered so far,
 * together with the figures its caller supplies.
 */
#include "app/replay_summary.h"

#include <algorithm>
#include <cstdio>

#include "platform/machine.h"
#include "platform/runtime.h"
#include "state/game_codes.h"
#include "state/game_state.h"

namespace {

const char* outcome_name(ReplaySummary::Outcome outcome) {
    switch (outcome) {
        case ReplaySummary::Outcome::cleared:
            return "cleared";
        case ReplaySummary::Outcome::lost:
            return "lost";
        case ReplaySummary::Outcome::left:
            break;
    }
    // Stands after the switch so that every path returns a name.
    return "left";
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out.append("\"");
}

std::string numbers(const std::vector<std::int32_t>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out.append(i ? "," : "").append(std::to_string(values[i]));
    return out.append("]");
}

ReplaySummary::Settings current_settings() {
    // The values are matched to the fields of Settings by position, so the order here must follow
    // the declaration.
    return {game.aani, game.hardnes, game.mika_musa, game.pelilapaisty, game.nopee};
}

const char* truth(bool value) {
    return value ? "true" : "false";
}

std::string settings_json(const ReplaySummary::Settings& s) {
    std::string out = "{\"effects\":";
    // Effects count as on only at exactly 1, the bonus at anything but 0.
    out.append(truth(s.effects == 1))
        .append(",\"difficulty\":")
        .append(std::to_string(s.difficulty))
        .append(",\"music\":")
        .append(std::to_string(s.music))
        .append(",\"bonus\":")
        .append(truth(s.bonus != 0))
        .append(",\"speed\":")
        .append(std::to_string(s.speed));
    return out.append("}");
}

}  // namespace

// Needs a wave in the list: watch calls it only while in_wave_ is set, which follows a push_back.
// Clearing in_speed_screen_ keeps a speed screen still open at the end from being counted in the
// next wave.
void ReplaySummary::wave_ended(Outcome outcome) {
    in_wave_ = false;
    in_speed_screen_ = false;
    waves_.back().outcome = outcome;
    on_wave_ended(waves_.back());
}

void ReplaySummary::watch(const platform::Machine& machine) {
    // A wave plays from its set-up (its aliens there, the game state "next wave") until the
    // game leaves that state or the aliens are gone.
    const bool playing = game.monta > 0 && game.gamestate == codes::next_wave;
    const bool began = playing && !was_playing_;
    const bool over = was_playing_ && !playing;
    // Updated before any return below, so each beginning and each end is noticed once.
    was_playing_ = playing;
    if (began) {
        in_wave_ = true;
        // The outcome starts as left, so a wave the replay stops in the middle of keeps that.
        waves_.push_back({game.alienwave, Outcome::left, machine.now()});
        on_wave_began(waves_.back());
        // Only the first wave sets the starting settings; later changes do not alter them.
        if (!start_) start_ = current_settings();
        if (loading_) loads_.push_back(game.alienwave);
        loading_ = false;
        return;
    }
    // After a victory the state may still say playing; this keeps the wave already closed from
    // being given a second outcome when that stops.
    if (!in_wave_) return;
    // F5's speed screen is the only menu screen in a wave: its speed is set once play is back.
    if (machine.screen.mode() == platform::ScreenMode::menu) {
        in_speed_screen_ = true;
    } else if (in_speed_screen_) {
        in_speed_screen_ = false;
        // One entry is added for each return from the screen, even when the speed is unchanged.
        speeds_.push_back(game.nopee);
    }
    // The final wave is won by passing a frame count, without waiting for play to stop. It is
    // tested before the other endings, so it wins when both come at the same point.
    if (game.alienwave == codes::final_wave && game.ammuslaskuri > codes::final_wave_frames) {
        won_ = true;
        wave_ended(Outcome::cleared);
        return;
    }
    if (!over) return;
    if (game.enu == codes::leave_the_wave) {
        // Kept until the next wave begins, whose code then goes into the loads.
        loading_ = game.gamestate == codes::load_saved_wave;
        wave_ended(Outcome::left);
    } else if (game.enu < 0) {
        wave_ended(Outcome::lost);
    } else {
        // Neither left nor below zero, so the wave was cleared.
        if (game.alienwave == codes::last_practice_wave) practice_completed_ = true;
        wave_ended(Outcome::cleared);
    }
}

std::int64_t ReplaySummary::before_point(platform::Machine& machine, platform::PointKind kind,
                                         std::int64_t nanoseconds) {
    // The state is read before the inner tap gets the call, whose answer is returned unchanged.
    watch(machine);
    return TapInFront::before_point(machine, kind, nanoseconds);
}

void ReplaySummary::ended(platform::Machine& machine, std::optional<int> status) {
    // A last look, for a wave that ended after the last poll point.
    watch(machine);
    TapInFront::ended(machine, status);
}

std::string ReplaySummary::json(const platform::Recording& recording,
                                const Reached& reached) const {
    std::int32_t furthest = 0;
    std::string waves = "[";
    for (std::size_t i = 0; i < waves_.size(); ++i) {
        const Wave& wave = waves_[i];
        // Counts waves from 1: the first wave's code gives 1 and the code four above it 5. Codes
        // outside the range are passed over, so the result is 0 when no other was played.
        if (wave.code >= codes::first_wave && wave.code <= codes::final_wave)
            furthest = std::max(furthest, wave.code - codes::first_wave + 1);
        waves.append(i ? "," : "")
            .append("{\"code\":")
            .append(std::to_string(wave.code))
            .append(",\"outcome\":\"")
            .append(outcome_name(wave.outcome))
            .append("\"}");
    }
    waves.append("]");
    const bool real = recording.machine == platform::RecordedMachine::real_machine;
    char game_seconds[32], recorded_seconds[32];
    // The game's time comes from its delays, the recording's from its stored end: an end_time of
    // 1500000000 is written as 1.500000.
    std::snprintf(
        game_seconds, sizeof game_seconds, "%.4f",
        static_cast<double>(reached.delay_units) * platform::delay_unit_nanoseconds / 1e9);
    std::snprintf(recorded_seconds, sizeof recorded_seconds, "%.6f",
                  static_cast<double>(recording.end_time) / 1e9);
    std::string out = "{\"format_version\":";
    // The keys are written by hand, so each comma and brace is part of a literal, and text from
    // the recording goes through quoted. If no wave began, "start" holds the settings as they are
    // at this call. An absent exit status becomes null. The checkpoint count and "exact" stand
    // outside both "proved" and "claimed".
    out.append(std::to_string(platform::Recording::format_version))
        .append(",\"proved\":{\"program\":")
        .append(quoted(recording.program))
        .append(",\"start\":")
        .append(settings_json(start_.value_or(current_settings())))
        .append(",\"waves\":")
        .append(waves)
        .append(",\"furthest_wave\":")
        .append(std::to_string(furthest))
        .append(",\"won\":")
        .append(truth(won_))
        .append(",\"practice_completed\":")
        .append(truth(practice_completed_))
        .append(",\"f3_loads\":")
        .append(numbers(loads_))
        .append(",\"f5_speeds\":")
        .append(numbers(speeds_))
        .append(",\"exit\":")
        .append(truth(reached.exit_status.has_value()))
        .append(",\"exit_status\":")
        .append(reached.exit_status ? std::to_string(*reached.exit_status) : std::string("null"))
        .append(",\"frames\":")
        .append(std::to_string(reached.frames))
        .append(",\"game_seconds\":")
        .append(game_seconds)
        .append("},\"claimed\":{\"game_version\":")
        .append(quoted(recording.game_version))
        .append(",\"build\":")
        .append(quoted(recording.build))
        .append(",\"machine\":")
        .append(real ? "\"real\"" : "\"virtual\"")
        .append(",\"seconds\":")
        .append(recorded_seconds)
        .append(",\"kept_to_the_end\":")
        .append(truth(recording.kept_to_the_end))
        .append("},\"checkpoints_compared\":")
        .append(std::to_string(reached.checkpoints_compared))
        .append(",\"exact\":")
        .append(truth(reached.exact));
    return out.append("}");
}
