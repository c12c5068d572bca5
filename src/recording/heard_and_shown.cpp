/*
 * Folds speaker writes and console text into digests as they arrive, keeping only a limited sample
 * of each. The runs double in length whenever all sixteen are full, so the final length depends on
 * the count of changes alone, and speaker_run_length can work it out again from that count.
 */
#include "recording/heard_and_shown.h"

#include <algorithm>

namespace platform {

void HeardAndShown::add_speaker_change(SpeakerChange change) {
    std::uint8_t bytes[15];
    // Written low byte first, so that the digest does not depend on the host's byte order.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(change.point >> (8 * i));
    bytes[8] = static_cast<std::uint8_t>(change.port);
    bytes[9] = static_cast<std::uint8_t>(change.port >> 8);
    bytes[10] = change.value;
    speaker.add(bytes, 11);
    // Its own digest holds its place among the changes, so that their order counts.
    for (int i = 0; i < 4; ++i)
        bytes[11 + i] = static_cast<std::uint8_t>(speaker_changes >> (8 * i));
    // At the seventeenth change, index 16, the runs of 1 are full: they fold into eight runs of 2,
    // and the change goes into run 16 / 2 = 8.
    if (speaker_changes == runs * run_length) {
        // Twice as long runs: each pair of runs becomes one.
        for (std::size_t i = 0; i < runs / 2; ++i)
            run_digests[i] = run_digests[2 * i] ^ run_digests[2 * i + 1];
        std::fill(run_digests.begin() + runs / 2, run_digests.end(), 0);
        run_length *= 2;
    }
    run_digests[speaker_changes / run_length] ^= XXH3_64bits(bytes, sizeof bytes);
    if (changes.size() < kept_changes) changes.push_back(change);
    ++speaker_changes;
}

void HeardAndShown::add_console_text(std::string_view text) {
    console_shown = true;
    console.add(text.data(), text.size());
    // Appends only what still fits; once the text is full the count is 0.
    console_text.append(text.substr(0, kept_text - std::min(console_text.size(), kept_text)));
}

std::uint32_t HeardAndShown::speaker_sketch() const {
    std::uint32_t sketch = 0;
    for (std::size_t i = 0; i < runs; ++i)
        sketch |= static_cast<std::uint32_t>(run_digests[i] & 3) << (2 * i);
    return sketch;
}

std::uint32_t speaker_run_length(std::uint32_t changes) {
    std::uint32_t length = 1;
    // Gives 1 for up to 16 changes, 2 for 17 to 32, 4 for 33 to 64.
    while (changes > HeardAndShown::runs * length)
        length *= 2;
    return length;
}

}  // namespace platform
