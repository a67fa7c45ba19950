#pragma once
// The shared bounded read, with its failures sorted as a recipe reports them: a regular file of 1 to
// `maximumBytes` bytes, never
// through a symbolic link, never waiting on a named pipe.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace wayfern {

struct ScanScrollBoundedReadFailure {
  // `sourceUnavailable`: not a regular file, a link, empty or too large; `fileSystem`: opening or reading failed.
  enum class Kind { sourceUnavailable, fileSystem };
  Kind kind = Kind::sourceUnavailable;
  int errorNumber = 0;     // fileSystem
  std::string description;
};

std::expected<std::vector<std::uint8_t>, ScanScrollBoundedReadFailure> scanScrollReadBoundedFile(
    const std::filesystem::path& file, std::size_t maximumBytes);

}  // namespace wayfern
