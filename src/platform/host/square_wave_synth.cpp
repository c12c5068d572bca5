#include "platform/host/square_wave_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace platform {

namespace {

// The band-limited step: the running integral of a Blackman-windowed sinc with its cutoff just
// below half the sample rate, tabulated at `resolution` points a sample from -w/2 to w/2.
class BandLimitedStep {
  public:
    static constexpr int resolution = 256;
    static constexpr int half_width = SquareWaveSynth::kernel_width / 2;

    BandLimitedStep() {
        constexpr int points = 2 * half_width * resolution + 1;
        constexpr double cutoff = 0.45;  // of the sample rate
        std::vector<double> impulse(points);
        double total = 0;
        for (int i = 0; i < points; ++i) {
            const double t = static_cast<double>(i - points / 2) / resolution;
            const double sinc = t == 0 ? 1.0
                                       : std::sin(2 * std::numbers::pi * cutoff * t) /
                                             (2 * std::numbers::pi * cutoff * t);
            const double phase = static_cast<double>(i) / (points - 1);
            const double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * phase) +
                                  0.08 * std::cos(4 * std::numbers::pi * phase);
            impulse[i] = sinc * window;
            total += impulse[i];
        }
        double running = 0;
        table_.resize(points);
        for (int i = 0; i < points; ++i) {
            running += impulse[i];
            table_[i] = static_cast<float>(running / total);
        }
    }

    // The step's value at x samples from the edge.
    float operator()(double x) const {
        const double index = (x + half_width) * resolution;
        if (index <= 0) return 0.0f;
        if (index >= static_cast<double>(table_.size() - 1)) return 1.0f;
        const auto below = static_cast<std::size_t>(index);
        const auto fraction = static_cast<float>(index - static_cast<double>(below));
        return table_[below] + (table_[below + 1] - table_[below]) * fraction;
    }

  private:
    std::vector<float> table_;
};

const BandLimitedStep& band_limited_step() {
    static const BandLimitedStep step;
    return step;
}

}  // namespace

SquareWaveSynth::SquareWaveSynth(int sample_rate, float amplitude)
    : sample_rate_(sample_rate), amplitude_(amplitude) {
    band_limited_step();
}

double SquareWaveSynth::change(double at, double frequency) {
    at = std::max(at, generated_to_);
    if (!changes_.empty()) at = std::max(at, changes_.back().at);
    changes_.push_back({at, frequency});
    return at;
}

void SquareWaveSynth::start_wave(double at, double frequency) {
    const bool audible = frequency > 0 && frequency < sample_rate_ / 2.0;
    // Timer channel 2 starts its square wave high whenever it is given a count.
    add_edge(at, audible ? amplitude_ : 0.0f);
    wave_start_ = at;
    half_period_ = audible ? sample_rate_ / (2 * frequency) : 0;
    next_edge_ = 1;
}

void SquareWaveSynth::add_edge(double at, float level) {
    const float jump = level - level_;
    if (jump == 0) return;
    level_ = level;
    steps_.push_back({at, level});
    const BandLimitedStep& step = band_limited_step();
    const auto base = static_cast<std::int64_t>(std::floor(at));
    const std::int64_t first = std::max(base - kernel_width / 2 + 1, cursor_);
    corrected_to_ = std::max(corrected_to_, base + kernel_width / 2 + 1);
    for (std::int64_t i = first; i <= base + kernel_width / 2; ++i) {
        const double x = static_cast<double>(i) - at;
        const float plain = x >= 0 ? 1.0f : 0.0f;
        correction_[static_cast<std::size_t>(i) % ring_size] += jump * (step(x) - plain);
    }
}

void SquareWaveSynth::generate_edges_before(double horizon) {
    for (;;) {
        const double edge = half_period_ > 0
                                ? wave_start_ + static_cast<double>(next_edge_) * half_period_
                                : horizon;
        if (!changes_.empty() && changes_.front().at <= edge && changes_.front().at < horizon) {
            const Change change = changes_.front();
            changes_.pop_front();
            start_wave(change.at, change.frequency);
            continue;
        }
        if (edge >= horizon) break;
        add_edge(edge, (next_edge_ % 2 == 0) ? amplitude_ : -amplitude_);
        ++next_edge_;
    }
    generated_to_ = horizon;
}

void SquareWaveSynth::render(float* out, int count) {
    // An edge reaches half a kernel before itself: generate that far ahead.
    generate_edges_before(static_cast<double>(cursor_ + count + kernel_width / 2));
    if (silent() && cursor_ >= corrected_to_) {
        // Silence with no edge's ripple left in it: nothing to add up.
        std::fill(out, out + count, 0.0f);
        cursor_ += count;
        return;
    }
    for (int k = 0; k < count;) {
        while (!steps_.empty() && steps_.front().at <= static_cast<double>(cursor_)) {
            output_level_ = steps_.front().level;
            steps_.pop_front();
        }
        // The level holds until the next step, and the corrections lie side by side until the
        // ring wraps: a plain loop the processor's vector unit takes whole.
        const auto ring_at = static_cast<std::size_t>(cursor_) % ring_size;
        std::int64_t end =
            std::min<std::int64_t>(count, k + static_cast<std::int64_t>(ring_size - ring_at));
        if (!steps_.empty())
            end = std::min(end,
                           k + static_cast<std::int64_t>(std::ceil(steps_.front().at)) - cursor_);
        float* correction = &correction_[ring_at];
        const float level = output_level_;
        const int length = static_cast<int>(end - k);
        for (int i = 0; i < length; ++i) {
            out[k + i] = level + correction[i];
            correction[i] = 0;
        }
        k += length;
        cursor_ += length;
    }
}

}  // namespace platform
