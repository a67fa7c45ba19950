#pragma once
// FileStamp: identifies one state of a file, so that a file can be known unchanged without being read.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace wayfern {

// Equal stamps mean the file was not changed in between.
struct FileStamp {
  std::uint64_t device = 0;  // the full width of the kernel's device number
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  // Status-change time.
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;

  static FileStamp of(const struct stat& status);
  // The stamp of a regular file, queried without following a symbolic link; nothing for anything else.
  static std::optional<FileStamp> ofRegularFile(const std::filesystem::path& file);

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

}  // namespace wayfern
