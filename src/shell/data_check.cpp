/*
 * Makes sure, before play, that the data files can be read and that the wave table holds a full
 * entry for each wave code. WaveTableCheck is a state machine fed one byte at a time; both
 * wave_table_fault functions feed it, then ask fault() for the first fault in code order. The file
 * version skips between entries and stops once the last one is full, while the vector version
 * feeds every byte. data_files_complete takes the files in their listed order and stops at the
 * first bad one.
 */
#include "shell/data_check.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/dos_file.h"
#include "state/game_codes.h"

namespace {

constexpr const char* wave_file = "waves.rkk";

void say_unreadable(const char* name, const platform::DosFile& file) {
    std::fprintf(stderr, "korvanex: the data file %s cannot be read: %s (%s)\n", name,
                 file.failure().c_str(), file.found_at().c_str());
}

}  // namespace

void WaveTableCheck::take(int byte) {
    // Entries can overlap, since a mark inside one entry's 40 bytes may start another, so each
    // open entry takes the byte. This comes before the mark is looked at: in '!', '0', x the entry
    // of code 48 opens at '0' and x is its byte 0.
    for (std::size_t i = 0; i < collecting_.size();) {
        Entry& entry = entries_[static_cast<std::size_t>(collecting_[i])];
        entry.bytes[entry.count++] = byte;
        if (entry.count < entry_bytes) {
            ++i;
            continue;
        }
        ++complete_;
        // The last open code moves into this place and i stays, so that the moved entry gets this
        // byte too.
        collecting_[i] = collecting_.back();
        collecting_.pop_back();
    }
    // The byte after a mark is used up as a code even when it is '!': in "!!0" the second '!' is
    // code 33, no wave, and the '0' opens nothing.
    if (after_mark_) {
        after_mark_ = false;
        const auto code = static_cast<std::size_t>(byte);
        // Only the first entry of a code counts, which also keeps complete_ from counting a code
        // twice.
        if (codes::is_wave_code(byte) && !entries_[code].found) {
            entries_[code].found = true;
            collecting_.push_back(byte);
        }
    } else if (byte == codes::entry_mark) {
        after_mark_ = true;
    }
}

bool WaveTableCheck::every_entry_complete() const {
    return complete_ == codes::wave_code_count;
}

bool WaveTableCheck::waiting_for_mark() const {
    // While an entry is open or a code is due, the next byte matters and must not be skipped.
    return collecting_.empty() && !after_mark_;
}

std::string WaveTableCheck::fault() const {
    for (int code = 0; code < 256; ++code) {
        if (!codes::is_wave_code(code)) continue;
        const std::string wave = "wave " + std::to_string(code) + ": ";
        const Entry& entry = entries_[static_cast<std::size_t>(code)];
        if (!entry.found) return wave + "no entry";
        if (entry.count < entry_bytes) return wave + "the entry ends early";
        for (std::size_t alien = 0; alien < 10; ++alien) {
            // Alien 2, for example, has bytes 8..11: column, row, direction (not checked) and kind
            // as a digit, so '3' gives kind 3.
            const int column = entry.bytes[alien * 4], row = entry.bytes[alien * 4 + 1];
            const int kind = entry.bytes[alien * 4 + 3] - '0';
            const std::string who = wave + "alien " + std::to_string(alien) + " ";
            if (kind < 2 || kind > 7) return who + "is of no kind 2..7";
            if (column < 10 || column > 290 || row < 10 || row > 171)
                return who + "starts outside the play field";
        }
    }
    return {};
}

std::string wave_table_fault(platform::DosFile& table) {
    WaveTableCheck check;
    while (!check.every_entry_complete()) {
        if (check.waiting_for_mark()) {
            if (!table.skip_past(codes::entry_mark)) break;
            // The skip has gone past the mark, so the checker is handed it here to expect a code
            // next.
            check.take(codes::entry_mark);
            continue;
        }
        const int byte = table.get();
        if (byte == platform::DosFile::end_of_data) break;
        check.take(byte);
    }
    return check.fault();
}

std::string wave_table_fault(const std::vector<int>& table) {
    WaveTableCheck check;
    for (const int byte : table)
        check.take(byte);
    return check.fault();
}

bool data_files_complete() {
    for (const char* name : required_files) {
        platform::DosFile file;
        if (!file.open_data_file(name)) {
            if (!file.failure().empty()) {
                say_unreadable(name, file);
            } else {
                std::fprintf(stderr, "korvanex: the data file %s is missing (looked in %s)\n", name,
                             platform::reading_places().c_str());
            }
            return false;
        }
        // A picture or a tune needs only to be readable; the wave table must be whole.
        std::string fault;
        if (std::strcmp(name, wave_file) == 0)
            fault = wave_table_fault(file);
        else
            file.get();  // a fault of reading shows in the first block
        // Asked before the table's fault, because a failed read can also leave entries short and
        // would then be reported as damage.
        if (!file.failure().empty()) {
            say_unreadable(name, file);
            return false;
        }
        if (!fault.empty()) {
            std::fprintf(stderr, "korvanex: the data file %s is damaged: %s (%s)\n", name,
                         fault.c_str(), file.found_at().c_str());
            return false;
        }
    }
    return true;
}
