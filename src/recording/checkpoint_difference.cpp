/*
 * Puts the difference between two checkpoints into words. The digests decide whether state,
 * screen, sound or console differ; the sketches, of a few bits a part, only help to say where.
 * Digests can therefore differ while the sketches agree, and each describer that uses a sketch has
 * a vaguer wording for that case. Details such as pixels, tones and text come from the ReplayView,
 * so they describe the replay's side alone. checkpoint_difference joins the parts found in the
 * order state, screen, sound, console.
 */
#include "recording/checkpoint_difference.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace platform {

namespace {

// The digits are a minimum, filled with zeros: hex(7, 2) gives 0x07, and a larger value is not
// cut.
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// A text in quotes, with its line ends as \n and other control bytes as dots.
std::string printable(const std::string& text) {
    std::string out = "\"";
    // Bytes from 128 up are kept as they are. The cast matters where char is signed: without it
    // they would be negative and turn into dots.
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else
            out += static_cast<unsigned char>(c) >= 32 && c != 127 ? c : '.';
    }
    return out.append("\"");
}

std::string state_difference(const Checkpoint& seen, const Checkpoint& recorded,
                             const StateDigest& state) {
    std::string names;
    for (const int group : differing_parts(seen.state_sketch, recorded.state_sketch)) {
        // A sketch may have a part for which the digest has no group name; such a part is passed
        // over.
        if (static_cast<std::size_t>(group) >= state.groups.size()) continue;
        if (!names.empty()) names += "; ";
        names += state.groups[static_cast<std::size_t>(group)];
    }
    std::string text = "the game's state differs";
    // Without a name the sentence stays general: the digests differ, but no named group shows it.
    if (!names.empty()) text.append(" (").append(names).append(")");
    return text;
}

// The replay's text row, its spaces at the ends left out.
std::string text_row(const Picture& picture, int row) {
    std::string text;
    for (int column = 0; column < text_columns; ++column) {
        const std::uint8_t cell = picture.cell(column, row);
        text += cell >= 32 && cell < 127 ? static_cast<char>(cell) : '.';
    }
    // Once a character other than a space is found, the search from the end must find one too, so
    // the length below is at least 1. For two spaces, AB and a space, first is 2 and the last is
    // 3, which gives 2 characters.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "a blank row";
    std::string quoted = "\"";
    quoted.append(text, first, text.find_last_not_of(' ') - first + 1).append("\"");
    return quoted;
}

std::string band_name(ScreenMode mode, int band) {
    // Text rows are counted from 1 and pixel rows from 0. The wording takes a text band to be two
    // rows: band 0 is text rows 1 and 2.
    if (mode == ScreenMode::text)
        return "text rows " + std::to_string(band * screen_band_text_rows + 1) + " and " +
               std::to_string(band * screen_band_text_rows + 2);
    const int top = band * screen_band_pixel_rows;
    // Cut at the screen's height, as the last band may be shorter; less 1 because the row named is
    // the last one inside.
    const int bottom = std::min(screen_height, top + screen_band_pixel_rows) - 1;
    return "pixel rows " + std::to_string(top) + " to " + std::to_string(bottom);
}

// The replay's first change in a band since the checkpoint before; nothing when it made none.
std::optional<std::string> replay_change_in(const ReplayView& replay, int band) {
    const Picture& now = replay.picture;
    const Picture& then = replay.picture_then;
    if (now.mode == ScreenMode::text) {
        // The bands need not divide the rows evenly, so the last one stops at the bottom of the
        // screen.
        const int end = std::min(text_rows, (band + 1) * screen_band_text_rows);
        for (int row = band * screen_band_text_rows; row < end; ++row)
            for (int column = 0; column < text_columns; ++column)
                if (now.cell(column, row) != then.cell(column, row))
                    return "the text cell at column " + std::to_string(column + 1) + ", row " +
                           std::to_string(row + 1) + ", in " + text_row(now, row);
        return std::nullopt;
    }
    const int top = band * screen_band_pixel_rows;
    const int bottom = std::min(screen_height, top + screen_band_pixel_rows);
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (now.pixel(x, y) != then.pixel(x, y))
                return "the pixel (" + std::to_string(x) + ", " + std::to_string(y) + "), colour " +
                       std::to_string(now.pixel(x, y));
    return std::nullopt;
}

std::string screen_difference(const Checkpoint& seen, const Checkpoint& recorded,
                              const ReplayView& replay) {
    const ScreenMode mode = replay.picture.mode;
    const std::vector<int> parts = differing_parts(seen.screen_sketch, recorded.screen_sketch);
    const std::string since = "the replay's first change there since the checkpoint before is ";
    if (parts.empty()) {
        // The sketch missed it (a part's two bits agree one time in four): the replay's first
        // change since the checkpoint before is the likeliest place.
        for (int band = 0; band < screen_bands; ++band)
            if (const auto change = replay_change_in(replay, band))
                return "the screen differs, perhaps in " + band_name(mode, band) + ": " + since +
                       *change;
        return "the screen differs";
    }
    // The parts are numbered with the bands first, then the palette, then the mode. Only the first
    // differing part is named, even when several differ.
    const int part = parts.front();
    if (part == screen_bands) return "the screen's palette differs";
    if (part > screen_bands) return "the screen's mode differs";
    // The pictures were equal at the checkpoint before. When the replay changed nothing in this
    // band, it was the recorded run that did, and the sentence says so.
    const auto change = replay_change_in(replay, part);
    return "the screen differs in " + band_name(mode, part) +
           (change ? ": " + since + *change : ", which the replay left as it was");
}

std::string speaker_change(const SpeakerChange& change) {
    return "poll point " + std::to_string(change.point) + ", port " + hex(change.port, 2) + " = " +
           hex(change.value, 2);
}

// The tones the replay set among its changes `first` to `last` (each count's two bytes), the
// first eight of them.
std::string tones_among(const std::vector<SpeakerChange>& changes, std::size_t first,
                        std::size_t last) {
    std::vector<int> tones;
    // A count is two writes in a row to port 0x42, so i stops before last to keep the second one
    // inside the run. The size test covers a run that reaches past the changes kept.
    for (std::size_t i = first; i < last && i + 1 < changes.size() && tones.size() < 8; ++i) {
        if (changes[i].port != 0x42 || changes[i + 1].port != 0x42) continue;
        // The low byte comes first. The writes 0xA9 and 0x04 give 0x04A9 = 1193, about 1000 Hz on
        // a PC's timer of 1193182 Hz. The timer takes a count of 0 as 65536, which also avoids a
        // division by zero.
        const unsigned count = changes[i].value | (changes[i + 1].value << 8);
        tones.push_back(static_cast<int>(Speaker::timer_hz / (count ? count : 65536)));
        // Passes over the high byte, which would otherwise be taken as the low byte of another
        // count.
        ++i;
    }
    if (tones.empty()) return {};
    std::string text = "; its tones ";
    for (std::size_t i = 0; i < tones.size(); ++i)
        text.append(i ? ", " : "").append(std::to_string(tones[i]));
    return text.append(" Hz");
}

std::string sound_difference(const Checkpoint& seen, const Checkpoint& recorded,
                             const HeardAndShown& heard) {
    std::string text = "the sound differs";
    // With unequal counts the run lengths may differ too (16 changes make runs of 1, 17 make runs
    // of 2), so the sketches are compared only when the counts agree.
    if (seen.speaker_changes != recorded.speaker_changes)
        return text + ": the replay made " + std::to_string(seen.speaker_changes) +
               " changes to the speaker since the checkpoint before, the recorded run " +
               std::to_string(recorded.speaker_changes);
    const std::vector<int> runs = differing_parts(seen.sound_sketch, recorded.sound_sketch);
    if (runs.empty()) return text;
    const std::uint32_t length = speaker_run_length(seen.speaker_changes);
    const std::size_t first = static_cast<std::size_t>(runs.front()) * length;
    // The index of the run's last change, cut at the last one made. With 37 changes the length is
    // 4; run 9 begins at index 36 and would end at 39, but last is 36, so the text names change 37
    // alone.
    const std::size_t last = std::min<std::size_t>(first + length, seen.speaker_changes) - 1;
    text += " at the speaker's change " + std::to_string(first + 1);
    if (last > first) text += " to " + std::to_string(last + 1);
    text += " of " + std::to_string(seen.speaker_changes) + " since the checkpoint before";
    // Only the first changes are kept, so a difference late in a long stretch is given by its
    // place alone.
    if (first < heard.changes.size())
        text += " (the replay's begin at " + speaker_change(heard.changes[first]) +
                tones_among(heard.changes, first, last) + ")";
    return text;
}

}  // namespace

std::string checkpoint_difference(const Checkpoint& seen, const Checkpoint& recorded,
                                  const ReplayView& replay) {
    std::vector<std::string> parts;
    if (seen.state != recorded.state)
        parts.push_back(state_difference(seen, recorded, replay.state));
    if (seen.screen != recorded.screen) parts.push_back(screen_difference(seen, recorded, replay));
    if (seen.speaker_changes != recorded.speaker_changes || seen.sound != recorded.sound)
        parts.push_back(sound_difference(seen, recorded, replay.heard));
    if (seen.console != recorded.console) {
        std::string text = "the console text differs";
        // A console value of 0 marks a checkpoint at which no text was shown.
        if (recorded.console == 0) text += " (the recorded run showed none)";
        if (seen.console == 0)
            text += " (the replay showed none)";
        else
            text += ": the replay showed " + printable(replay.heard.console_text);
        parts.push_back(text);
    }
    // Stays empty when no part was found, which is how equal checkpoints are reported.
    std::string text;
    for (const std::string& part : parts)
        text.append(text.empty() ? "" : "; ").append(part);
    return text;
}

}  // namespace platform
