/*
 * Turns two checkpoints that disagree into one line of text saying where they part. The entry
 * point at the end compares the full digests of state, screen, sound and console; for the first
 * three a helper then uses the sketches to narrow the difference to a part. A sketch only tells
 * which part differs, so the details quoted, such as a row of text, a pixel or a tone, come from
 * the replay's side. Where the sketches agree although the digests differ, the helper falls back
 * to a general sentence.
 */
#include "platform/recording/checkpoint_difference.h"

#include <cstdio>

namespace platform {

namespace {

// `digits` is a minimum width: 5 with two digits gives "0x05", and a larger value simply takes
// more. The buffer holds the longest case, "0x" and eight digits.
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string state_difference(const Checkpoint& seen, const Checkpoint& recorded,
                             const StateDigest& state) {
    std::string names;
    for (const int group : differing_parts(seen.state_sketch, recorded.state_sketch)) {
        // A part number with no group name is skipped rather than indexed past the end; if no name
        // is left, the sentence goes without brackets.
        if (static_cast<std::size_t>(group) >= state.groups.size()) continue;
        if (!names.empty()) names += "; ";
        names += state.groups[static_cast<std::size_t>(group)];
    }
    std::string text = "the game's state differs";
    if (!names.empty()) text.append(" (").append(names).append(")");
    return text;
}

// The replay's text row, its spaces at the ends left out.
std::string text_row(const Picture& picture, int row) {
    std::string text;
    for (int column = 0; column < text_columns; ++column) {
        const std::uint8_t cell = picture.cell(column, row);
        // Codes outside printable ASCII (32 to 126) become dots, so a cell of code 0 counts as
        // visible and is not trimmed like a space.
        text += cell >= 32 && cell < 127 ? static_cast<char>(cell) : '.';
    }
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "nothing";
    std::string quoted = "\"";
    // For "  HI  " `first` is 2 and the last non-space 3, so two characters are copied.
    quoted.append(text, first, text.find_last_not_of(' ') - first + 1).append("\"");
    return quoted;
}

// Compares the replay's picture with its own picture at the checkpoint before, since the recorded
// run has no picture here. The place named is therefore the first one in the band that the replay
// changed, not necessarily the first where the two runs disagree.
std::string band_difference(const ReplayView& replay, int band) {
    const Picture& now = replay.picture;
    const Picture& then = replay.picture_then;
    if (now.mode == ScreenMode::text) {
        for (int row = band * screen_band_text_rows;
             row < std::min(text_rows, (band + 1) * screen_band_text_rows); ++row)
            for (int column = 0; column < text_columns; ++column)
                if (now.cell(column, row) != then.cell(column, row))
                    return "in the text cell at column " + std::to_string(column + 1) + ", row " +
                           std::to_string(row + 1) + ", where the replay shows " +
                           text_row(now, row);
        // No cell of the band changed in the replay, so only the rows can be named, counted from
        // 1: band 3 gives rows 7 and 8.
        return "in text rows " + std::to_string(band * screen_band_text_rows + 1) + " and " +
               std::to_string(band * screen_band_text_rows + 2);
    }
    // Band 2 covers pixel rows 32 to 47, counted from 0; a band that would run past the screen's
    // height is cut there.
    const int top = band * screen_band_pixel_rows;
    const int bottom = std::min(screen_height, top + screen_band_pixel_rows) - 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (now.pixel(x, y) != then.pixel(x, y))
                return "in pixel rows " + std::to_string(top) + "-" + std::to_string(bottom) +
                       ", the first pixel there the replay changed since the checkpoint before " +
                       "being (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "in pixel rows " + std::to_string(top) + "-" + std::to_string(bottom) +
           ", which the replay left as they were";
}

std::string screen_difference(const Checkpoint& seen, const Checkpoint& recorded,
                              const ReplayView& replay) {
    const std::vector<int> parts = differing_parts(seen.screen_sketch, recorded.screen_sketch);
    // Each part has only two bits in the sketch, so different digests can still give equal
    // sketches.
    if (parts.empty()) return "the screen differs";
    // Only the lowest differing part is told. The bands come before the palette (13) and the mode
    // (14), so those two are named only when no band differs.
    const int part = parts.front();
    if (part < screen_bands) return "the screen differs " + band_difference(replay, part);
    return part == screen_bands ? "the screen's palette differs" : "the screen's mode differs";
}

std::string speaker_change(const SpeakerChange& change) {
    return "poll point " + std::to_string(change.point) + ", port " + hex(change.port, 2) + " = " +
           hex(change.value, 2);
}

// The tone the replay set among its changes `first` to `last`, if it set one.
std::string tone_among(const std::vector<SpeakerChange>& changes, std::size_t first,
                       std::size_t last) {
    // A tone is a 16-bit timer count sent as two successive writes to port 0x42, low byte first:
    // 0xA9 then 0x04 make 0x04A9, or 1193, about 1000 Hz on a PC. Both writes must lie within the
    // run, and the first such pair is the one told.
    for (std::size_t i = first; i + 1 <= last && i + 1 < changes.size(); ++i) {
        if (changes[i].port != 0x42 || changes[i + 1].port != 0x42) continue;
        const unsigned count = changes[i].value | (changes[i + 1].value << 8);
        // The timer takes a count of 0 as 65536, which also keeps the division from failing.
        return ", a tone of " + std::to_string(Speaker::timer_hz / (count ? count : 65536)) + " Hz";
    }
    return {};
}

std::string sound_difference(const Checkpoint& seen, const Checkpoint& recorded,
                             const HeardAndShown& heard) {
    std::string text = "the sound differs";
    // The length of a run follows from the number of changes, so the sketches can be compared part
    // by part only when both runs made equally many.
    if (seen.speaker_changes != recorded.speaker_changes)
        return text + ": the replay made " + std::to_string(seen.speaker_changes) +
               " changes to the speaker since the checkpoint before, the recorded run " +
               std::to_string(recorded.speaker_changes);
    const std::vector<int> runs = differing_parts(seen.sound_sketch, recorded.sound_sketch);
    if (runs.empty()) return text;
    const std::uint32_t length = speaker_run_length(seen.speaker_changes);
    // `first` and `last` count from 0 and the text from 1. With runs of 4 among 10 changes, part 2
    // gives 8 and 9, told as "9 to 10 of 10": the last run may be short.
    const std::size_t first = static_cast<std::size_t>(runs.front()) * length;
    const std::size_t last = std::min<std::size_t>(first + length, seen.speaker_changes) - 1;
    text += " at the speaker's change " + std::to_string(first + 1);
    if (last > first) text += " to " + std::to_string(last + 1);
    text += " of " + std::to_string(seen.speaker_changes) + " since the checkpoint before";
    // The list may hold fewer changes than the checkpoint counted, in which case the position is
    // told without the replay's values.
    if (first < heard.changes.size())
        text += " (the replay's begin at " + speaker_change(heard.changes[first]) +
                tone_among(heard.changes, first, last) + ")";
    return text;
}

}  // namespace

// The four comparisons are independent, so several differences are joined with "; " in a fixed
// order, and two equal checkpoints give an empty string.
std::string checkpoint_difference(const Checkpoint& seen, const Checkpoint& recorded,
                                  const ReplayView& replay) {
    std::vector<std::string> parts;
    if (seen.state != recorded.state)
        parts.push_back(state_difference(seen, recorded, replay.state));
    if (seen.screen != recorded.screen) parts.push_back(screen_difference(seen, recorded, replay));
    if (seen.speaker_changes != recorded.speaker_changes || seen.sound != recorded.sound)
        parts.push_back(sound_difference(seen, recorded, replay.heard));
    // A console digest of 0 stands for no text shown; as the two differ here, at most one of them
    // can be 0.
    if (seen.console != recorded.console)
        parts.push_back(seen.console == 0 || recorded.console == 0
                            ? std::string("the console text differs (only one run showed any)")
                            : std::string("the console text differs"));
    std::string text;
    for (const std::string& part : parts)
        text.append(text.empty() ? "" : "; ").append(part);
    return text;
}

}  // namespace platform
