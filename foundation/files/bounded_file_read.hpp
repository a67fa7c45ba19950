#pragma once
// Reading a whole file into memory: the one reader for every file, always with a size limit. Only a
// regular file is read, so a named pipe or a device put at the path never blocks the reader; on
// request a symbolic link in the last component is refused too.
#include <sys/stat.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace foundation {

struct FileReadFailure {
  enum class Kind { notFound, openFailed, notRegularFile, tooLarge, readFailed };

  Kind kind;
  std::filesystem::path path;
  // The system's error number, for callers that report one: what the open or read gave, EISDIR or
  // EINVAL for a directory or another kind of file, EFBIG for a file over the limit.
  int errorNumber = 0;
  std::size_t maximumBytes = 0;  // tooLarge

  std::string describe() const;
  friend bool operator==(const FileReadFailure&, const FileReadFailure&) = default;
};

struct FileContents {
  std::string bytes;
  struct stat status;  // of the descriptor the bytes were read from, taken before the first read
};

enum class SymbolicLinks {
  follow,
  // A symbolic link as the last component fails with openFailed (ELOOP).
  refuse,
};

// The file's bytes when it is a regular file of at most `maximumBytes`; a file that grows past the
// limit while it is read fails with tooLarge too.
std::expected<FileContents, FileReadFailure> readRegularFile(const std::filesystem::path& path,
                                                            std::size_t maximumBytes,
                                                            SymbolicLinks links = SymbolicLinks::follow);

// The same read from a descriptor the caller opened (and keeps), from its current offset; `path` only
// names it in failures.
std::expected<FileContents, FileReadFailure> readRegularFile(int descriptor, const std::filesystem::path& path,
                                                            std::size_t maximumBytes);

// A whole-file read as a component takes it, with the component's own limit bound in: readRegularFile,
// or in a test a read that fails as only the file system can (an unreadable file, say, which the
// superuser reads all the same).
using RegularFileReader = std::function<std::expected<FileContents, FileReadFailure>(const std::filesystem::path&)>;

}  // namespace foundation
