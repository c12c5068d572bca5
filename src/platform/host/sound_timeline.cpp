#include "platform/host/sound_timeline.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double nanoseconds_per_sample = 1e9 / SoundTimeline::sample_rate;
// How the pace follows the device: the share of a new measurement of the lead taken into its
// smoothed value each look, the change of rate for each sample of lead, the greatest change,
// and the lead beyond which the mapping jumps instead (after a stall of the device).
constexpr double lead_smoothing = 0.1;
constexpr double rate_per_sample = 1e-4;
constexpr double largest_rate_change = 0.1;
constexpr double largest_lead = 0.1 * SoundTimeline::sample_rate;

}  // namespace

double SoundTimeline::position_of(std::int64_t time) const {
    return (static_cast<double>(time) - epoch_) / nanoseconds_per_sample;
}

void SoundTimeline::follow(double wanted, std::int64_t now) {
    const auto game_now = static_cast<double>(pace_.game_time(now));
    const double lead = (game_now - epoch_) / nanoseconds_per_sample - wanted;
    if (!started_ || std::abs(lead) > largest_lead) {
        epoch_ = game_now - wanted * nanoseconds_per_sample;
        lead_ = 0;
        started_ = true;
    } else {
        lead_ += (lead - lead_) * lead_smoothing;
    }
    const double rate =
        1 - std::clamp(lead_ * rate_per_sample, -largest_rate_change, largest_rate_change);
    pace_.set_rate(rate, now);
}

}  // namespace platform
