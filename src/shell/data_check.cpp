#include "shell/data_check.h"

#include <cstdio>

#include "platform/dos_file.h"

namespace {
constexpr int end_mark = 255;
}

bool data_files_complete() {
    for (const RequiredFile& required : required_files) {
        platform::DosFile file;
        if (!file.open_for_reading(required.name)) {
            std::fprintf(stderr, "korvanex: the data file %s is missing (looked in %s)\n",
                         required.name, platform::reading_places().c_str());
            return false;
        }
        std::size_t entries = 0;
        for (int byte; (byte = file.get()) != platform::DosFile::end_of_data && byte != end_mark;)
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
