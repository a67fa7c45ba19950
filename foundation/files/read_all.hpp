#pragma once
// Reading a whole file or descriptor into memory.
#include <expected>
#include <filesystem>
#include <string>

namespace foundation {

// Everything up to the end of the input, repeating interrupted reads; or the system error number of
// a failed read.
std::expected<std::string, int> readAll(int descriptor);

// Opens the file read-only and reads all of it; or the error number of the open or of a read.
std::expected<std::string, int> readWholeFile(const std::filesystem::path& path);

}  // namespace foundation
