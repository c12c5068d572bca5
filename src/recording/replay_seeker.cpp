#include "recording/replay_seeker.h"

#include <algorithm>

#include "platform/machine.h"

namespace platform {

ReplaySeeker::ReplaySeeker(Replayer& replayer, ReplayControls& controls,
                           std::optional<std::int64_t> target)
    : TapInFront(&replayer),
      replayer_(replayer),
      controls_(controls),
      timeline_(replayer.recording()) {
    replayer.tell_time_by(timeline_);
    if (target) seek(*target);
}

void ReplaySeeker::seek(std::int64_t target) {
    target_ = std::max<std::int64_t>(target, 0);
    controls_.seeking.store(true);
    controls_.position.store(*target_);
}

void ReplaySeeker::take_seek(Machine& machine, std::int64_t now) {
    if (controls_.seek_to.load() < 0) return;
    // Seeking before the request is taken, so that the viewer sees one or the other.
    controls_.seeking.store(true);
    const std::int64_t asked = controls_.seek_to.exchange(-1);
    if (asked >= now) {
        seek(asked);
        machine.set_presence(Presence::unseen);
        return;
    }
    // The program's stack cannot go back: it starts again, and passes over the run to there.
    restart_at_ = asked;
    controls_.position.store(asked);
    throw ProgramStopped{};
}

void ReplaySeeker::arrive(Machine& machine, const ReplayTimeline::Span& span) {
    replayer_.continue_from(machine, std::max(*target_, span.begins));
    target_.reset();
    controls_.seeking.store(false);
}

void ReplaySeeker::follow_seek(Machine& machine, const ReplayTimeline::Span& span) {
    take_seek(machine, span.begins);
    // What the machine shows through this point is the screen as it began, as the simulator
    // shows it at any time within its span.
    if (target_ && span.ends > *target_) arrive(machine, span);
    if (target_)
        machine.set_presence(Presence::unseen);
    else if (controls_.paused.load() || controls_.speed_step.load() != 0)
        machine.set_presence(Presence::seen);
    else
        machine.set_presence(Presence::seen_and_heard);
}

std::int64_t ReplaySeeker::before_point(Machine& machine, PointKind kind,
                                        std::int64_t nanoseconds) {
    const ReplayTimeline::Span span = timeline_.begin_point(kind, nanoseconds);
    follow_seek(machine, span);
    const std::int64_t length = TapInFront::before_point(machine, kind, nanoseconds);
    // A seek that ended a pause or a wait goes before the point's delay.
    if (controls_.seek_to.load() >= 0) follow_seek(machine, span);
    return length;
}

void ReplaySeeker::after_point(Machine& machine, PointKind kind) {
    timeline_.end_point();
    TapInFront::after_point(machine, kind);
    // A seek asked for during the point (its delay, a wait cut short, a pause) is taken before
    // the program draws anything more.
    take_seek(machine, timeline_.now());
}

void ReplaySeeker::passed_over(std::uint64_t points) {
    timeline_.passed_over(points);
    TapInFront::passed_over(points);
}

}  // namespace platform
