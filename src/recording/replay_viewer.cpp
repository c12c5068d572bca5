/*
 * Turns the viewer's commands into values in the shared controls, and reads those back as a status
 * to show. Nothing here moves the replay: a seek is only a time left in `seek_to`, where a
 * negative value means that none is asked for. Whatever needs the replay's length or waves does
 * nothing until there is an index.
 */
#include "recording/replay_viewer.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

constexpr int four_times_step = 2;

}  // namespace

std::int64_t ReplayViewer::where() const {
    // Steps add up while a seek waits: two steps forward from 30 s ask for 40 s, then 50 s.
    const std::int64_t asked = controls_.seek_to.load();
    return asked >= 0 ? asked : controls_.position.load();
}

void ReplayViewer::seek(std::int64_t time) {
    const ReplayIndex* read = index();
    if (!read) return;
    // A step back from 4 s gives -6 s, which must become 0: stored as it is, it would read as no
    // seek at all.
    time = std::clamp<std::int64_t>(time, 0, read->length);
    // At the end already: nothing to pass over again.
    if (time == read->length && controls_.ended.load() && controls_.seek_to.load() < 0) return;
    controls_.seek_to.store(time);
}

bool ReplayViewer::command(ViewerCommand command) {
    const ReplayIndex* read = index();
    switch (command) {
        case ViewerCommand::none:
            break;
        case ViewerCommand::pause:
            controls_.paused.store(!controls_.paused.load());
            break;
        case ViewerCommand::four_times:
            // From any pace but 1x, slower ones too, this returns to 1x.
            controls_.speed_step.store(controls_.speed_step.load() == 0 ? four_times_step : 0);
            break;
        case ViewerCommand::faster:
        case ViewerCommand::slower: {
            const int step =
                controls_.speed_step.load() + (command == ViewerCommand::faster ? 1 : -1);
            controls_.speed_step.store(std::clamp(step, slowest_replay_step, fastest_replay_step));
            break;
        }
        case ViewerCommand::back:
            seek(where() - viewer_seek_step);
            break;
        case ViewerCommand::forward:
            seek(where() + viewer_seek_step);
            break;
        case ViewerCommand::last_wave:
            if (read) seek(read->last_wave(where()));
            break;
        case ViewerCommand::next_wave:
            if (read)
                if (const auto next = read->next_wave(where())) seek(*next);
            break;
        case ViewerCommand::to_start:
            seek(0);
            break;
        case ViewerCommand::to_end:
            if (read) seek(read->length);
            break;
        case ViewerCommand::leave:
            return false;
    }
    return true;
}

ReplayViewer::Status ReplayViewer::status() const {
    Status status;
    status.position = where();
    status.paused = controls_.paused.load();
    // A seek counts from the moment it is asked for, before the replay has taken it up.
    status.seeking = controls_.seeking.load() || controls_.seek_to.load() >= 0;
    status.ended = controls_.ended.load();
    status.speed_step = controls_.speed_step.load();
    if (const ReplayIndex* read = index()) {
        status.indexed = true;
        status.length = read->length;
        // Clamped before the lookups, so that the wave and keys belong to the position shown.
        status.position = std::clamp<std::int64_t>(status.position, 0, read->length);
        status.wave = read->wave_at(status.position);
        status.keys = read->held_at(status.position);
    }
    return status;
}

std::string replay_time_text(std::int64_t nanoseconds, bool tenths) {
    // Cut to whole tenths, not rounded: 330,250,000,000 ns gives 3302 tenths, shown as "5:30" or
    // "5:30.2".
    const std::int64_t tenth_seconds = std::max<std::int64_t>(nanoseconds, 0) / 100'000'000;
    const std::int64_t seconds = tenth_seconds / 10;
    const long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    char text[48];
    if (h > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", m, s);
    std::string out = text;
    if (tenths) out.append(".").append(std::to_string(tenth_seconds % 10));
    return out;
}

// Each step doubles or halves the pace: 2 gives "4x", -2 gives "1/4x". The bound of 30 keeps the
// shift within an int.
std::string replay_speed_text(int step) {
    if (step >= 0) return std::to_string(1 << std::min(step, 30)) + "x";
    return std::string("1/").append(std::to_string(1 << std::min(-step, 30))).append("x");
}

}  // namespace platform
