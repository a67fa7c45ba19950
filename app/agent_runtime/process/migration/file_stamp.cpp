#include "app/agent_runtime/process/migration/file_stamp.hpp"

namespace wayfern {

FileStamp FileStamp::of(const struct stat& status) {
  return FileStamp{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                   static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_ctim.tv_sec),
                   static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
}

std::optional<FileStamp> FileStamp::ofRegularFile(const std::filesystem::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return of(status);
}

}  // namespace wayfern
