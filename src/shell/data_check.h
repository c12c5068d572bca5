#pragma once
// The data files the game reads, checked before it starts: a game must not begin half blind.

#include <cstddef>
#include <string>
#include <vector>

struct RequiredFile {
    const char* name;
    std::size_t entries;  // at least this many entries of data (0: it only has to be there)
};

// Every data file, with what it must hold (the wave table is checked entry by entry besides).
// A tune only has to be there: a short one plays over what the table held before.
inline constexpr RequiredFile required_files[] = {
    {"brimwold.dat", 150}, {"alus.dat", 225},   {"alusdam1.dat", 225}, {"alusdam2.dat", 225},
    {"alusdam3.dat", 225}, {"alien.dat", 100},  {"alien2.dat", 100},   {"alien3.dat", 100},
    {"alien4.dat", 100},   {"alien5.dat", 100}, {"alien6.dat", 100},   {"waves.rkk", 0},
    {"muspop.dat", 0},     {"musarabi.dat", 0}, {"muscurse.dat", 0},   {"musgrazy.dat", 0},
};

// The wave table's faults, in the words of the start-up check: an empty text when every wave
// code 48..99 and 105..114 has a complete entry whose aliens are of kinds 2..7, move '<' or
// '>', and start with their pictures inside the play field.
std::string wave_table_fault(const std::vector<int>& table);

// Whether every file is there and whole; if not, one line on standard error names the first
// that is not and where it was looked for.
bool data_files_complete();
