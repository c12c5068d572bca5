// Builds data/ from assets/:  make_data ASSETS_DIR DATA_DIR

#include <fstream>
#include <iostream>

#include "make_data/data_builder.h"

// Everything is built in memory before the first file is opened, so a fault in the sources leaves
// DATA_DIR untouched. Warnings go to stderr without changing the exit code: 0 on success, 1 on a
// DataError, 2 on wrong usage.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_data ASSETS_DIR DATA_DIR\n";
        return 2;
    }
    try {
        std::vector<std::string> warnings;
        const auto files = build_data(argv[1], &warnings);
        for (const std::string& warning : warnings)
            std::cerr << "make_data: warning: " << warning << "\n";
        for (const auto& [name, bytes] : files) {
            const std::filesystem::path path = std::filesystem::path(argv[2]) / name;
            // Binary mode keeps a byte 10 from being expanded on Windows.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out) throw DataError("cannot write " + path.string());
        }
    } catch (const DataError& error) {
        std::cerr << "make_data: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
