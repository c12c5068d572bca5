#pragma once
// What the program made heard and shown between two checkpoints: the speaker's changes and the
// console's text, as digests to compare and a few of each to name one that differs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/digest.h"

namespace platform {

// A write to one of the speaker's ports (the timer's or the gate's).
struct SpeakerChange {
    std::uint64_t point = 0;  // the poll point it came after
    std::uint16_t port = 0;
    std::uint8_t value = 0;
};

struct HeardAndShown {
    // The speaker's changes in 16 runs of equal length (a power of two, as short as holds
    // them all): each run's digest is the exclusive or of its changes' own digests.
    static constexpr std::size_t runs = 16;
    // The changes kept for naming one that differs; a run that never checkpoints keeps no more.
    static constexpr std::size_t kept_changes = 4096;

    std::uint32_t speaker_changes = 0;
    Digest speaker;  // every change: its poll point, its port and its value
    std::array<std::uint64_t, runs> run_digests{};
    std::uint32_t run_length = 1;
    std::vector<SpeakerChange> changes;  // the first `kept_changes`
    bool console_shown = false;
    Digest console;            // the console text shown
    std::string console_text;  // its first `kept_text` bytes, for naming it
    static constexpr std::size_t kept_text = 256;

    void add_speaker_change(SpeakerChange change);
    void add_console_text(std::string_view text);
    // Two bits of each run's digest, run i at bit 2i.
    std::uint32_t speaker_sketch() const;
};

// The length of the runs that `changes` speaker changes fall into.
std::uint32_t speaker_run_length(std::uint32_t changes);

}  // namespace platform
