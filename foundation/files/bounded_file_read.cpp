#include "foundation/files/bounded_file_read.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/errno_text.hpp"

namespace foundation {

namespace {

using Kind = FileReadFailure::Kind;

}  // namespace

std::string FileReadFailure::describe() const {
  const std::string where = "\"" + path.string() + "\"";
  switch (kind) {
    case Kind::notFound:
      return where + " does not exist";
    case Kind::openFailed:
      return "cannot open " + where + ": " + errnoText(errorNumber);
    case Kind::notRegularFile:
      return where + " is not a regular file";
    case Kind::tooLarge:
      return where + " is larger than the limit of " + std::to_string(maximumBytes) + " bytes";
    case Kind::readFailed:
      return "cannot read " + where + ": " + errnoText(errorNumber);
  }
  return "unknown file read failure";
}

std::expected<FileContents, FileReadFailure> readRegularFile(const std::filesystem::path& path,
                                                            std::size_t maximumBytes, SymbolicLinks links) {
  // O_NONBLOCK keeps the open itself from waiting on a named pipe; regular files ignore it.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (links == SymbolicLinks::refuse ? O_NOFOLLOW : 0);
  const UniqueDescriptor file(::open(path.c_str(), flags));
  if (!file.isOpen()) {
    const int error = errno;
    return std::unexpected(FileReadFailure{error == ENOENT ? Kind::notFound : Kind::openFailed, path, error});
  }
  return readRegularFile(file.get(), path, maximumBytes);
}

std::expected<FileContents, FileReadFailure> readRegularFile(int descriptor, const std::filesystem::path& path,
                                                            std::size_t maximumBytes) {
  // The proc file system's files are the kernel's tables, read from memory: they never wait for a device.
  if (!path.native().starts_with("/proc/")) assertBlockingAllowed("readRegularFile", path.native());
  FileContents contents{};
  if (::fstat(descriptor, &contents.status) != 0) {
    const int error = errno;
    return std::unexpected(FileReadFailure{Kind::readFailed, path, error});
  }
  if (!S_ISREG(contents.status.st_mode)) {
    return std::unexpected(FileReadFailure{Kind::notRegularFile, path, S_ISDIR(contents.status.st_mode) ? EISDIR : EINVAL});
  }
  const FileReadFailure tooLarge{Kind::tooLarge, path, EFBIG, maximumBytes};
  if (static_cast<std::size_t>(contents.status.st_size) > maximumBytes) return std::unexpected(tooLarge);
  contents.bytes.reserve(static_cast<std::size_t>(contents.status.st_size));

  // Read past the size fstat gave, up to one byte over the limit and never more, so a file that grew is
  // caught too without holding more than the limit allows.
  char chunk[65536];
  while (contents.bytes.size() <= maximumBytes) {
    const std::size_t wanted = std::min(sizeof chunk, maximumBytes - contents.bytes.size() + 1);
    const ::ssize_t count = ::read(descriptor, chunk, wanted);
    if (count < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      return std::unexpected(FileReadFailure{Kind::readFailed, path, error});
    }
    if (count == 0) break;
    contents.bytes.append(chunk, static_cast<std::size_t>(count));
  }
  if (contents.bytes.size() > maximumBytes) return std::unexpected(tooLarge);
  return contents;
}

}  // namespace foundation
