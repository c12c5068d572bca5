#pragma once
// One rule for the folders the programs' options name, korvanex's and korvanex-sim's alike:
// the folder a program works in (--dir) must be there, and an output (--record FILE, --trace
// FILE, --frames DIR, ...) is made only in a folder that is there, never with the folders
// above it. Each is refused before the run, naming its option.

#include <filesystem>
#include <string>

// Why `option`'s folder cannot be worked in; empty when it can.
std::string working_folder_refusal(const std::string& option, const std::filesystem::path& folder);

// Why `option`'s output cannot be made at `output` (`made`: "written" for a file, "made" for a
// folder); empty when the folder it goes into is there.
std::string output_place_refusal(const std::string& option, const std::filesystem::path& output,
                                 const char* made = "written");
