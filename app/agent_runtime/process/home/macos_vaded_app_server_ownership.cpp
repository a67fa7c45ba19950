#include "app/agent_runtime/process/home/macos_vaded_app_server_ownership.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace wayfern {
namespace {

constexpr mode_t kLockFileMode = 0600;

// An exclusive write lock (or its query) over the whole file: from offset 0 to the end, however it grows.
struct flock wholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  lock.l_pid = 0;  // required by open-file-description locks
  return lock;
}

}  // namespace

MacOSVadedAppServerOwnership::MacOSVadedAppServerOwnership(std::filesystem::path home,
                                                           MacOSProcessIdentityInspector inspector)
    : home_(std::move(home)), lockURL_(home_ / kLockFileName), inspector_(std::move(inspector)) {}

std::expected<void, VadedAppServerFailure> MacOSVadedAppServerOwnership::claim() {
  if (auto locked = acquireLock(); !locked) return locked;
  const auto engineFound = inspector_.hasEngineUsingHome(home_);
  if (!engineFound || *engineFound) {
    release();
    if (!engineFound) return std::unexpected(engineFound.error());
    return std::unexpected(VadedAppServerFailure::existingEngineUsingHome());
  }
  // Missing or undeletable: either way nothing more to do.
  ::unlink((home_ / kFormerOwnerRecordName).c_str());
  return {};
}

std::expected<void, VadedAppServerFailure> MacOSVadedAppServerOwnership::acquireLock() {
  if (lockDescriptor_) return std::unexpected(VadedAppServerFailure::ownershipAlreadyHeld());
  // No following a link planted in the home: the mode change below must reach the lock file itself.
  const int descriptor = ::open(lockURL_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
  if (descriptor < 0) return std::unexpected(VadedAppServerFailure::ownershipLockOpenFailed(lockURL_.string(), errno));
  if (::fchmod(descriptor, kLockFileMode) != 0) {
    const int error = errno;
    ::close(descriptor);
    return std::unexpected(VadedAppServerFailure::ownershipLockOpenFailed(lockURL_.string(), error));
  }
  struct flock lock = wholeFile(F_WRLCK);
  if (::fcntl(descriptor, F_OFD_SETLK, &lock) != 0) {
    const int error = errno;
    ::close(descriptor);
    if (error == EAGAIN || error == EACCES) {
      return std::unexpected(VadedAppServerFailure::ownershipHeldByActiveApplication());
    }
    return std::unexpected(VadedAppServerFailure::ownershipLockFailed(lockURL_.string(), error));
  }
  lockDescriptor_ = descriptor;
  return {};
}

std::expected<bool, VadedAppServerFailure> MacOSVadedAppServerOwnership::isHeldByAnotherApplication() const {
  if (lockDescriptor_) return std::unexpected(VadedAppServerFailure::ownershipAlreadyHeld());
  const int descriptor = ::open(lockURL_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) {
    if (errno == ENOENT) return false;
    return std::unexpected(VadedAppServerFailure::ownershipLockOpenFailed(lockURL_.string(), errno));
  }
  struct flock query = wholeFile(F_WRLCK);
  if (::fcntl(descriptor, F_OFD_GETLK, &query) != 0) {
    const int error = errno;
    ::close(descriptor);
    return std::unexpected(VadedAppServerFailure::ownershipLockFailed(lockURL_.string(), error));
  }
  ::close(descriptor);
  return query.l_type != F_UNLCK;
}

void MacOSVadedAppServerOwnership::release() noexcept {
  if (!lockDescriptor_) return;
  struct flock unlock = wholeFile(F_UNLCK);
  ::fcntl(*lockDescriptor_, F_OFD_SETLK, &unlock);
  ::close(*lockDescriptor_);
  lockDescriptor_.reset();
}

}  // namespace wayfern
