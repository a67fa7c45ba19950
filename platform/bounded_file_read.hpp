#pragma once
// Reading a whole small regular file with a size limit, for files whose content comes from outside
// the process (the information dictionary, user-defaults files).
#include <sys/stat.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace platform {

struct FileReadFailure {
  enum class Kind { notFound, openFailed, notRegularFile, tooLarge, readFailed };

  Kind kind;
  std::filesystem::path path;
  int errorNumber = 0;           // openFailed, readFailed
  std::size_t maximumBytes = 0;  // tooLarge

  std::string describe() const;
  friend bool operator==(const FileReadFailure&, const FileReadFailure&) = default;
};

struct FileContents {
  std::string bytes;
  struct stat status;  // of the descriptor the bytes were read from
};

// Never blocks on a named pipe or device: anything but a regular file is refused.
std::expected<FileContents, FileReadFailure> readRegularFile(const std::filesystem::path& path,
                                                            std::size_t maximumBytes);

}  // namespace platform
