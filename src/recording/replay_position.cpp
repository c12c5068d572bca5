/*
 * Reads a player's text into either a wave number or a time in seconds, never both. A text with
 * the wave prefix is judged as a wave alone; any other is split at its colons into at most three
 * parts and summed up as a time. Each refusal returns nothing and fills `error`, which is left
 * untouched on success.
 */
#include "recording/replay_position.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

#include "recording/recording_limits.h"

namespace platform {

namespace {

constexpr int waves_in_a_game = 52;
constexpr std::string_view wave_prefix = "wave:";

// Empty text is refused too, which is what turns down "5:", ":30" and "5.".
bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A whole number of digits; nothing when it has too many to hold.
std::optional<std::uint64_t> whole(std::string_view digits) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

bool starts_with_wave(std::string_view text) {
    if (text.size() < wave_prefix.size()) return false;
    // Capitals in the text are accepted, as in "Wave:30". The cast is needed because `tolower` is
    // undefined for negative characters.
    for (std::size_t i = 0; i < wave_prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != wave_prefix[i]) return false;
    return true;
}

// Gives at least one part, an empty one for empty text, so the caller may take `back()` unasked.
std::vector<std::string_view> split_at_colons(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t colon = text.find(':');
        parts.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) return parts;
        text.remove_prefix(colon + 1);
    }
}

}  // namespace

std::optional<ReplayPosition> parse_replay_position(std::string_view text, std::string& error) {
    // Built by appending: GCC 12's optimiser warns falsely of an overlap in "'" + string.
    std::string quoted = "'";
    quoted.append(text).push_back('\'');
    if (starts_with_wave(text)) {
        const std::string_view number = text.substr(wave_prefix.size());
        const std::optional<std::uint64_t> wave = all_digits(number) ? whole(number) : std::nullopt;
        // An empty `wave` means something other than digits, or a number too large to hold. The
        // range is checked before the cast to int.
        if (!wave || *wave < 1 || *wave > waves_in_a_game) {
            error = "takes a wave from 1 to " + std::to_string(waves_in_a_game) + ", not " + quoted;
            return std::nullopt;
        }
        return ReplayPosition{std::nullopt, static_cast<int>(*wave)};
    }

    const std::string form = "takes a time (330, 5:30 or 1:02:03.5) or a wave (wave:30), not ";
    const std::vector<std::string_view> parts = split_at_colons(text);
    if (parts.size() > 3) {
        error = form + quoted;
        return std::nullopt;
    }
    // Only the seconds, the last part, may have a fraction.
    std::string_view last = parts.back();
    std::string_view fraction;
    // Splits at the first point, so "1.2.3" leaves "2.3" as its fraction and is refused.
    if (const std::size_t point = last.find('.'); point != std::string_view::npos) {
        fraction = last.substr(point + 1);
        last = last.substr(0, point);
        if (!all_digits(fraction)) {
            error = form + quoted;
            return std::nullopt;
        }
    }
    double seconds = 0;
    // Each part moves the sum up by a factor of 60: 1:02:03 goes 1, 62, 3723. The first part has
    // no upper bound of its own, so 90:00 is 5400 seconds.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view digits = i + 1 == parts.size() ? last : parts[i];
        if (!all_digits(digits)) {
            error = form + quoted;
            return std::nullopt;
        }
        // After a colon come two digits, below 60, as on a clock.
        const std::optional<std::uint64_t> value = whole(digits);
        // The length is tested first: two digits always fit, so `*value` is there to read.
        if (i > 0 && (digits.size() != 2 || *value >= 60)) {
            error = "takes minutes and seconds of two digits below 60 after a colon, not " + quoted;
            return std::nullopt;
        }
        // A first part too long to hold becomes a huge finite number, which the limit below then
        // refuses.
        seconds = seconds * 60 + (value ? static_cast<double>(*value) : 1e300);
    }
    if (!fraction.empty()) {
        double part = 0;
        const std::string decimal = "0." + std::string(fraction);
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), part);
        seconds += part;
    }
    constexpr double furthest_seconds = static_cast<double>(furthest_run_time / 1'000'000'000);
    if (seconds > furthest_seconds) {
        error = "takes a time a replay reaches (at most " +
                std::to_string(furthest_run_time / 1'000'000'000) + " seconds), not " + quoted;
        return std::nullopt;
    }
    return ReplayPosition{seconds, std::nullopt};
}

}  // namespace platform
