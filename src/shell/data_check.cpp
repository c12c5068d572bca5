#include "shell/data_check.h"

#include <cstdio>

#include "platform/dos_file.h"

namespace {

constexpr int end_mark = 255;
constexpr const char* wave_file = "waves.rkk";

bool wave_code(int code) {
    return (code >= 48 && code <= 99) || (code >= 105 && code <= 114);
}

// What the game's search finds for a code: the position after the first '!' followed by it.
std::size_t find_entry(const std::vector<int>& table, int code) {
    for (std::size_t i = 0; i + 1 < table.size(); ++i)
        if (table[i] == '!') {
            if (table[i + 1] == code) return i + 2;
            ++i;  // the byte after a '!' is a code, never a mark
        }
    return table.size();
}

std::vector<int> read_all(platform::DosFile& file) {
    std::vector<int> bytes;
    for (int byte; (byte = file.get()) != platform::DosFile::end_of_data;)
        bytes.push_back(byte);
    return bytes;
}

}  // namespace

std::string wave_table_fault(const std::vector<int>& table) {
    for (int code = 0; code < 256; ++code) {
        if (!wave_code(code)) continue;
        const std::string wave = "wave " + std::to_string(code) + ": ";
        const std::size_t start = find_entry(table, code);
        if (start >= table.size()) return wave + "no entry";
        if (table.size() - start < 40) return wave + "the entry ends early";
        for (int alien = 0; alien < 10; ++alien) {
            const auto at = start + static_cast<std::size_t>(alien) * 4;
            const int column = table[at], row = table[at + 1];
            const int direction = table[at + 2], kind = table[at + 3] - '0';
            const std::string who = wave + "alien " + std::to_string(alien) + " ";
            if (kind < 2 || kind > 7) return who + "is of no kind 2..7";
            if (direction != '<' && direction != '>') return who + "moves neither '<' nor '>'";
            if (column < 10 || column > 290 || row < 10 || row > 171)
                return who + "starts outside the play field";
        }
    }
    return {};
}

bool data_files_complete() {
    for (const RequiredFile& required : required_files) {
        platform::DosFile file;
        if (!file.open_for_reading(required.name)) {
            std::fprintf(stderr, "korvanex: the data file %s is missing (looked in %s)\n",
                         required.name, platform::reading_places().c_str());
            return false;
        }
        if (std::string(required.name) == wave_file) {
            const std::string fault = wave_table_fault(read_all(file));
            file.close();
            if (!fault.empty()) {
                std::fprintf(stderr, "korvanex: the data file %s is damaged: %s (%s)\n",
                             required.name, fault.c_str(), file.found_at().c_str());
                return false;
            }
            continue;
        }
        std::size_t entries = 0;
        while (file.get_until(end_mark) != platform::DosFile::end_of_data)
            ++entries;
        file.close();
        if (entries < required.entries) {
            std::fprintf(stderr, "korvanex: the data file %s holds %zu entries, not %zu (%s)\n",
                         required.name, entries, required.entries, file.found_at().c_str());
            return false;
        }
    }
    return true;
}
