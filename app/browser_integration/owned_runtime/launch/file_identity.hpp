#pragma once
// A file's identity as its status gives it: a file replaced at the same path gets another inode.
#include <sys/stat.h>

#include <cstdint>

namespace wayfern {

struct FileIdentity {
  std::int32_t device;
  std::uint64_t inode;

  static FileIdentity of(const struct stat& status) {
    return {static_cast<std::int32_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  }
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace wayfern
