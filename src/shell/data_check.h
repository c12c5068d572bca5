#pragma once
// The data files the game reads, checked before it starts: a game must not begin half blind.

#include <cstddef>

struct RequiredFile {
    const char* name;
    std::size_t entries;  // at least this many entries of data (0: it only has to be there)
};

// Every data file, with what it must hold.
inline constexpr RequiredFile required_files[] = {
    {"brimwold.dat", 150}, {"alus.dat", 225},   {"alusdam1.dat", 225}, {"alusdam2.dat", 225},
    {"alusdam3.dat", 225}, {"alien.dat", 100},  {"alien2.dat", 100},   {"alien3.dat", 100},
    {"alien4.dat", 100},   {"alien5.dat", 100}, {"alien6.dat", 100},
};

// Whether every file is there and whole; if not, one line on standard error names the first
// that is not and where it was looked for.
bool data_files_complete();
