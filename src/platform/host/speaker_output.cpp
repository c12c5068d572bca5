/*
 * Carries speaker changes from the thread that makes them to the audio callback. change queues
 * them under the lock; fill adjusts the timeline, takes the queue, places each change in the
 * synth, renders, filters, and then records whether all is quiet, which may_rest reads.
 */
#include "platform/host/speaker_output.h"

namespace platform {

SpeakerOutput::SpeakerOutput(GamePace& pace, int volume_percent)
    : timeline_(pace), synth_(sample_rate, full_level * static_cast<float>(volume_percent) / 100) {}

void SpeakerOutput::change(std::int64_t time, double frequency, std::int64_t made_at) {
    std::lock_guard guard(lock_);
    pending_.push_back({time, frequency, made_at});
    // -1 means not silent, so a waiting change at once keeps the device from resting.
    silent_since_.store(-1);
}

bool SpeakerOutput::has_pending() {
    std::lock_guard guard(lock_);
    return !pending_.empty();
}

void SpeakerOutput::fill(float* out, int count, std::int64_t now) {
    // Where a change made now should land: just past what this call generates.
    timeline_.follow(static_cast<double>(synth_.position() + count + headroom_samples), now);
    {
        // The lock is held just for the swap, not while rendering. taken_ was emptied by the
        // previous call, so pending_ gets an empty vector back.
        std::lock_guard guard(lock_);
        taken_.swap(pending_);
    }
    for (const Change& change : taken_) {
        synth_.change(position_of(change.time), change.frequency);
        if (measuring_) awaiting_.emplace_back(position_of(change.time), change.made_at);
    }
    taken_.clear();
    synth_.render(out, count);
    filter_.apply(out, count);
    if (measuring_) note_latencies(now);
    // Quiet needs all three: no wave left, no filter tail, and no change queued since the swap.
    // Only the first quiet callback sets the time, so the rest period counts from there.
    const bool quiet = synth_.silent() && filter_.at_rest() && !has_pending();
    if (!quiet)
        silent_since_.store(-1);
    else if (silent_since_.load() < 0)
        silent_since_.store(now);
}

void SpeakerOutput::note_latencies(std::int64_t now) {
    const auto rendered = static_cast<double>(synth_.position());
    std::size_t kept = 0;
    // Changes already rendered give a latency; the others move to the front in place, as `kept`
    // cannot overtake the element being read.
    for (const auto& [position, time] : awaiting_) {
        if (position < rendered)
            latencies_.push_back(now - time);
        else
            awaiting_[kept++] = {position, time};
    }
    awaiting_.resize(kept);
}

}  // namespace platform
