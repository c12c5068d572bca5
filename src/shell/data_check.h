#pragma once
// The data files the game reads, checked before it starts: a game must not begin half blind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class DosFile;
}

// Every data file the game reads: each must be there and readable, and the wave table must
// hold an entry for every wave the game can reach. A picture shorter than its picture is no
// fault: the game leaves the rest of its slot as it was; a short tune plays over what the
// table held before.
inline constexpr const char* required_files[] = {
    "brimwold.dat", "alus.dat",     "alusdam1.dat", "alusdam2.dat", "alusdam3.dat", "alien.dat",
    "alien2.dat",   "alien3.dat",   "alien4.dat",   "alien5.dat",   "alien6.dat",   "waves.rkk",
    "muspop.dat",   "musarabi.dat", "muscurse.dat", "musgrazy.dat",
};

// Follows the bytes of a wave table as the wave set-up's search reads them: the entry of a code
// is the 40 bytes after the first '!' that is followed by it, where the byte after any '!' is a
// code, never a mark. One pass finds every code's entry at once; the start-up check reads no
// further once every wave the game can reach has its entry, and neither does a recording's
// digest of the table.
class WaveTableCheck {
  public:
    void take(int byte);
    bool every_entry_complete() const;
    // Whether nothing but the next mark matters.
    bool waiting_for_mark() const;
    // The table's faults in the words below; empty when there are none.
    std::string fault() const;

  private:
    static constexpr std::size_t entry_bytes = 40;  // ten aliens of four bytes
    struct Entry {
        std::array<int, entry_bytes> bytes{};
        std::size_t count = 0;
        bool found = false;
    };
    std::array<Entry, 256> entries_{};
    std::vector<int> collecting_;  // codes whose entries are still being read
    bool after_mark_ = false;
    int complete_ = 0;
};

// The wave table's faults, in the words of the start-up check: an empty text when every wave
// code 48..99 and 105..114 has a complete entry whose aliens are of kinds 2..7 and start with
// their pictures inside the play field. (An alien whose direction is neither '<' nor '>'
// stays where it is, as the game plays it.) The file is read once through, as the wave set-up
// searches it, keeping no more than the entries themselves.
std::string wave_table_fault(platform::DosFile& table);
// The same for the bytes of a table, as they are read.
std::string wave_table_fault(const std::vector<int>& table);

// Whether every file is there and whole; if not, one line on standard error names the first
// that is not, what is wrong with it and where it was looked for.
bool data_files_complete();
