#include "platform/private_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace fs = std::filesystem;
using LocationFailureKind = LocationFailure::Kind;

namespace {

constexpr ::mode_t kPrivateMode = 0700;

std::unexpected<LocationFailure> failure(LocationFailureKind kind, const fs::path& path, int errorNumber = 0) {
  return std::unexpected(LocationFailure{kind, path, errorNumber});
}

}  // namespace

std::expected<void, LocationFailure> verifyPrivateDirectory(const fs::path& directory) {
  struct stat status {};
  if (::lstat(directory.c_str(), &status) != 0) return failure(LocationFailureKind::inspectionFailed, directory, errno);
  if (S_ISLNK(status.st_mode)) return failure(LocationFailureKind::symbolicLink, directory);
  if (!S_ISDIR(status.st_mode)) return failure(LocationFailureKind::notADirectory, directory);
  if (status.st_uid != ::geteuid()) {
    LocationFailure wrongOwner{LocationFailureKind::wrongOwner, directory};
    wrongOwner.foundOwner = status.st_uid;
    return std::unexpected(wrongOwner);
  }
  if ((status.st_mode & 07777) != kPrivateMode) {
    LocationFailure wrongMode{LocationFailureKind::wrongMode, directory};
    wrongMode.foundMode = status.st_mode & 07777;
    return std::unexpected(wrongMode);
  }
  return {};
}

std::expected<void, LocationFailure> ensurePrivateDirectory(const fs::path& directory) {
  if (::mkdir(directory.c_str(), kPrivateMode) == 0) {
    // The umask may have taken bits away; the new directory is ours, so set the mode exactly.
    if (::chmod(directory.c_str(), kPrivateMode) != 0)
      return failure(LocationFailureKind::creationFailed, directory, errno);
  } else if (errno != EEXIST) {
    return failure(LocationFailureKind::creationFailed, directory, errno);
  }
  return verifyPrivateDirectory(directory);
}

std::expected<void, LocationFailure> createMissingDirectories(const fs::path& directory) {
  fs::path partial;
  for (const auto& component : directory) {
    partial /= component;
    struct stat status {};
    if (::stat(partial.c_str(), &status) == 0) {
      if (!S_ISDIR(status.st_mode)) return failure(LocationFailureKind::notADirectory, partial);
      continue;
    }
    // Another process may create it at the same moment; what counts is that it exists afterwards.
    if (::mkdir(partial.c_str(), kPrivateMode) != 0 && errno != EEXIST) {
      return failure(LocationFailureKind::creationFailed, partial, errno);
    }
  }
  return {};
}

}  // namespace platform
