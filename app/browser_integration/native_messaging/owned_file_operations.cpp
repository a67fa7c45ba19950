#include "app/browser_integration/native_messaging/owned_file_operations.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "app/browser_integration/native_messaging/native_messaging_paths.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using Failure = CorvaneZurireviNativeMessagingManifestFailure;
template <class T = void>
using Result = std::expected<T, Failure>;

constexpr int kDirectoryFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;
// O_NONBLOCK: a named pipe put at the path between the lstat and the open must not block the open; it
// changes nothing for a regular file.
constexpr int kFileReadFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
constexpr int kTemporaryFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t kReadChunkBytes = 8192;

std::unexpected<Failure> directoryUnavailable(const std::string& path, const char* operation, int code) {
  return std::unexpected(Failure::directoryUnavailable({path, operation, code}));
}
std::unexpected<Failure> directoryViolation(const std::string& path, const char* reason) {
  return std::unexpected(Failure::directorySecurityViolation({path, reason}));
}
std::unexpected<Failure> fileUnavailable(const std::string& path, const char* operation, int code) {
  return std::unexpected(Failure::fileUnavailable({path, operation, code}));
}
std::unexpected<Failure> fileViolation(const std::string& path, const char* reason) {
  return std::unexpected(Failure::fileSecurityViolation({path, reason}));
}
std::unexpected<Failure> writeFailed(const std::string& path, const char* operation, int code) {
  return std::unexpected(Failure::atomicWriteFailed({path, operation, code}));
}

::mode_t permissionBits(const struct stat& status) { return status.st_mode & 07777; }

bool directoryModeSatisfies(::mode_t mode, OwnedPathPolicy policy) {
  switch (policy) {
    case OwnedPathPolicy::exactPrivate:
      return (mode & 07777) == 0700;
    case OwnedPathPolicy::ownerFullAccess:
    case OwnedPathPolicy::manifestReadable:
      return (mode & 07700) == 0700;
    case OwnedPathPolicy::anyMode:
      return true;
  }
  return false;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A descriptor closed through the seam when it goes out of scope, unless closed before.
class Descriptor {
 public:
  Descriptor(OwnedFileSystemCalls& calls, int descriptor) : calls_(&calls), descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ >= 0) calls_->close(descriptor_);
  }
  int get() const { return descriptor_; }
  // The close's own result, for the one step that reports it.
  int close() { return calls_->close(std::exchange(descriptor_, -1)); }

 private:
  OwnedFileSystemCalls* calls_;
  int descriptor_;
};

}  // namespace

std::string transientSiblingPath(const std::string& target, std::string_view suffix) {
  const auto name = native_messaging_paths::lastComponent(target);
  std::string sibling = "." + std::string(name) + "." + foundation::Uuid::random().lowercaseText() + std::string(suffix);
  return native_messaging_paths::child(native_messaging_paths::parent(target), sibling);
}

Result<std::string> OwnedFileOperations::validatedOwnershipDirectoryPath(std::string_view path) {
  if (path == "/" || !native_messaging_paths::isStandardizedAbsolutePath(path)) {
    return std::unexpected(Failure::invalidOwnershipDirectoryPath(std::string(path)));
  }
  return std::string(path);
}

Result<> OwnedFileOperations::verifyOwnedDirectory(const struct stat& status, const std::string& path,
                                                   OwnedPathPolicy policy) const {
  if (!S_ISDIR(status.st_mode)) return directoryViolation(path, S_ISLNK(status.st_mode) ? "symbolic-link" : "not-directory");
  if (status.st_uid != ::geteuid()) return directoryViolation(path, "owner");
  if (!directoryModeSatisfies(status.st_mode, policy)) return directoryViolation(path, "permissions");
  Descriptor directory(*calls_, calls_->open(path.c_str(), kDirectoryFlags, 0));
  if (directory.get() < 0) return directoryUnavailable(path, "open", errno);
  struct stat opened {};
  if (calls_->fstat(directory.get(), &opened) != 0) return directoryUnavailable(path, "fstat", errno);
  if (!sameFile(opened, status) || opened.st_uid != status.st_uid || !directoryModeSatisfies(opened.st_mode, policy)) {
    return directoryViolation(path, "identity-changed");
  }
  return {};
}

Result<> OwnedFileOperations::repairOwnedDirectoryPermissions(const std::string& path, const struct stat& status) const {
  if (auto verified = verifyOwnedDirectory(status, path, OwnedPathPolicy::ownerFullAccess); !verified) return verified;
  if (permissionBits(status) == 0700) return {};
  Descriptor directory(*calls_, calls_->open(path.c_str(), kDirectoryFlags, 0));
  if (directory.get() < 0) return directoryUnavailable(path, "open-for-permission-repair", errno);
  struct stat opened {};
  if (calls_->fstat(directory.get(), &opened) != 0 || !sameFile(opened, status) || opened.st_uid != ::geteuid() ||
      !S_ISDIR(opened.st_mode)) {
    return directoryViolation(path, "identity-changed");
  }
  if (calls_->fchmod(directory.get(), 0700) != 0) return directoryUnavailable(path, "restore-owned-permissions", errno);
  return {};
}

Result<> OwnedFileOperations::verifyExistingAncestorDirectory(const struct stat& status, const std::string& path) const {
  if (!S_ISDIR(status.st_mode)) return directoryViolation(path, S_ISLNK(status.st_mode) ? "symbolic-link" : "not-directory");
  if (path != "/" && status.st_uid != ::geteuid()) return directoryViolation(path, "owner");
  Descriptor directory(*calls_, calls_->open(path.c_str(), kDirectoryFlags, 0));
  if (directory.get() < 0) return directoryUnavailable(path, "open-existing-parent", errno);
  struct stat opened {};
  if (calls_->fstat(directory.get(), &opened) != 0) return directoryUnavailable(path, "fstat-existing-parent", errno);
  if (!sameFile(opened, status)) return directoryViolation(path, "identity-changed");
  return {};
}

Result<> OwnedFileOperations::ensureOwnedDirectory(const std::string& path, OwnedPathPolicy policy) const {
  std::string candidate = path;
  std::vector<std::string> missing;
  struct stat status {};
  while (calls_->lstat(candidate.c_str(), &status) != 0) {
    if (errno != ENOENT) return directoryUnavailable(candidate, "lstat", errno);
    missing.push_back(candidate);
    std::string parent = native_messaging_paths::parent(candidate);
    if (parent == candidate) return directoryUnavailable(candidate, "find-existing-parent", ENOENT);
    candidate = std::move(parent);
  }
  if (missing.empty()) {
    if (policy != OwnedPathPolicy::exactPrivate) return verifyOwnedDirectory(status, path, policy);
    if (auto repaired = repairOwnedDirectoryPermissions(path, status); !repaired) return repaired;
    if (calls_->lstat(path.c_str(), &status) != 0) return directoryUnavailable(path, "lstat-after-repair", errno);
    return verifyOwnedDirectory(status, path, OwnedPathPolicy::exactPrivate);
  }
  if (auto ancestor = verifyExistingAncestorDirectory(status, candidate); !ancestor) return ancestor;
  for (auto directory = missing.rbegin(); directory != missing.rend(); ++directory) {
    if (calls_->mkdir(directory->c_str(), 0700) != 0 && errno != EEXIST) {
      return directoryUnavailable(*directory, "mkdir", errno);
    }
    if (calls_->lstat(directory->c_str(), &status) != 0) return directoryUnavailable(*directory, "lstat-after-mkdir", errno);
    if (auto verified = verifyOwnedDirectory(status, *directory, policy); !verified) return verified;
  }
  return {};
}

Result<bool> OwnedFileOperations::ownedDirectoryExists(const std::string& path, OwnedPathPolicy policy) const {
  struct stat status {};
  if (calls_->lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return false;
    return directoryUnavailable(path, "lstat", errno);
  }
  if (auto verified = verifyOwnedDirectory(status, path, policy); !verified) return std::unexpected(verified.error());
  return true;
}

Result<> OwnedFileOperations::verifyOwnedRegularFile(const struct stat& status, const std::string& path,
                                                     OwnedPathPolicy policy) {
  if (!S_ISREG(status.st_mode)) return fileViolation(path, S_ISLNK(status.st_mode) ? "symbolic-link" : "not-regular-file");
  if (status.st_uid != ::geteuid()) return fileViolation(path, "owner");
  const ::mode_t bits = permissionBits(status);
  if (bits != 0600 && !(policy == OwnedPathPolicy::manifestReadable && bits == 0644)) {
    return fileViolation(path, "permissions");
  }
  return {};
}

Result<std::optional<std::string>> OwnedFileOperations::readOwnedFileIfPresent(const std::string& path,
                                                                               OwnedPathPolicy policy) const {
  struct stat status {};
  if (calls_->lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return fileUnavailable(path, "lstat", errno);
  }
  if (auto verified = verifyOwnedRegularFile(status, path, policy); !verified) return std::unexpected(verified.error());
  Descriptor file(*calls_, calls_->open(path.c_str(), kFileReadFlags, 0));
  if (file.get() < 0) return fileUnavailable(path, "open", errno);
  struct stat opened {};
  if (calls_->fstat(file.get(), &opened) != 0) return fileUnavailable(path, "fstat", errno);
  if (auto verified = verifyOwnedRegularFile(opened, path, policy); !verified) return std::unexpected(verified.error());
  if (!sameFile(opened, status)) return fileViolation(path, "identity-changed");
  if (opened.st_size < 0 || static_cast<std::size_t>(opened.st_size) > kMaximumFileBytes) return fileViolation(path, "size");
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(opened.st_size));
  char chunk[kReadChunkBytes];
  for (;;) {
    const ::ssize_t count = calls_->read(file.get(), chunk, sizeof chunk);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return fileUnavailable(path, "read", errno);
    }
    bytes.append(chunk, static_cast<std::size_t>(count));
    if (bytes.size() > kMaximumFileBytes) return fileViolation(path, "size");
  }
  return std::optional<std::string>(std::move(bytes));
}

Result<> OwnedFileOperations::writeAllBytes(std::string_view bytes, int descriptor, const std::string& path) const {
  while (!bytes.empty()) {
    const ::ssize_t count = calls_->write(descriptor, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return writeFailed(path, "write-temporary", errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return {};
}

Result<> OwnedFileOperations::writeTemporaryFile(std::string_view bytes, const std::string& path) const {
  Descriptor file(*calls_, calls_->open(path.c_str(), kTemporaryFileFlags, 0600));
  if (file.get() < 0) return writeFailed(path, "open-temporary", errno);
  auto written = writeAllBytes(bytes, file.get(), path);
  if (written && calls_->fsync(file.get()) != 0) written = writeFailed(path, "fsync-temporary", errno);
  if (written && file.close() != 0) written = writeFailed(path, "close-temporary", errno);
  if (!written) {
    if (file.get() >= 0) file.close();
    calls_->unlink(path.c_str());
  }
  return written;
}

Result<> OwnedFileOperations::fsyncDirectory(const std::string& path) const {
  Descriptor directory(*calls_, calls_->open(path.c_str(), kDirectoryFlags, 0));
  if (directory.get() < 0) return writeFailed(path, "open-directory-for-sync", errno);
  if (calls_->fsync(directory.get()) != 0) return writeFailed(path, "fsync-directory", errno);
  return {};
}

Result<> OwnedFileOperations::replaceOwnedFile(std::string_view newBytes, const std::string& target,
                                               const std::optional<std::string_view>& expectedCurrent,
                                               OwnedPathPolicy policy) const {
  if (newBytes.size() > kMaximumFileBytes) return writeFailed(target, "size", EFBIG);
  const std::string parent = native_messaging_paths::parent(target);
  auto parentExists = ownedDirectoryExists(parent, policy);
  if (!parentExists) return std::unexpected(parentExists.error());
  if (!*parentExists) return directoryUnavailable(parent, "missing", ENOENT);
  const std::string temporary = transientSiblingPath(target, ".tmp");
  if (auto written = writeTemporaryFile(newBytes, temporary); !written) return written;

  if (!expectedCurrent) {
    auto existing = readOwnedFileIfPresent(target, policy);
    if (!existing || *existing) {
      calls_->unlink(temporary.c_str());
      if (!existing) return std::unexpected(existing.error());
      return writeFailed(target, "exclusive-target-exists", EEXIST);
    }
    if (calls_->renameNoReplace(temporary.c_str(), target.c_str()) != 0) {
      const int code = errno;
      calls_->unlink(temporary.c_str());
      return writeFailed(target, "rename-exclusive", code);
    }
  } else {
    if (calls_->renameExchange(temporary.c_str(), target.c_str()) != 0) {
      const int code = errno;
      calls_->unlink(temporary.c_str());
      return writeFailed(target, "rename-swap", code);
    }
    // The temporary name now holds the file that was replaced.
    auto replaced = readOwnedFileIfPresent(temporary, policy);
    if (replaced && *replaced && **replaced == *expectedCurrent) {
      if (calls_->unlink(temporary.c_str()) != 0) return writeFailed(temporary, "remove-swapped-owned-file", errno);
    } else {
      const Failure pending = replaced ? Failure::fileSecurityViolation({target, "content-changed"}) : replaced.error();
      if (calls_->renameExchange(temporary.c_str(), target.c_str()) != 0) {
        return std::unexpected(Failure::rollbackFailed({target, errno}));
      }
      if (calls_->unlink(temporary.c_str()) != 0) return std::unexpected(Failure::rollbackFailed({temporary, errno}));
      if (auto synced = fsyncDirectory(parent); !synced) return synced;
      return std::unexpected(pending);
    }
  }

  auto verified = readOwnedFileIfPresent(target, policy);
  if (!verified) return std::unexpected(verified.error());
  if (!*verified || **verified != newBytes) return writeFailed(target, "verify", EIO);
  return fsyncDirectory(parent);
}

Result<> OwnedFileOperations::restoreStagedFile(const std::string& staged, const std::string& target) const {
  if (calls_->renameNoReplace(staged.c_str(), target.c_str()) != 0) {
    return std::unexpected(Failure::rollbackFailed({target, errno}));
  }
  return fsyncDirectory(native_messaging_paths::parent(target));
}

Result<> OwnedFileOperations::removeOwnedFile(const std::string& target, std::string_view expectedBytes,
                                              OwnedPathPolicy policy) const {
  const std::string parent = native_messaging_paths::parent(target);
  auto parentExists = ownedDirectoryExists(parent, OwnedPathPolicy::anyMode);
  if (!parentExists) return std::unexpected(parentExists.error());
  if (!*parentExists) return directoryUnavailable(parent, "missing", ENOENT);
  const std::string staged = transientSiblingPath(target, ".removing");
  if (calls_->renameNoReplace(target.c_str(), staged.c_str()) != 0) {
    return std::unexpected(Failure::removalFailed({target, errno}));
  }
  auto content = readOwnedFileIfPresent(staged, policy);
  if (content && *content && **content == expectedBytes) {
    if (calls_->unlink(staged.c_str()) != 0) return std::unexpected(Failure::removalFailed({staged, errno}));
    return fsyncDirectory(parent);
  }
  const Failure pending =
      content ? Failure::fileSecurityViolation({target, "content-changed-before-removal"}) : content.error();
  if (auto restored = restoreStagedFile(staged, target); !restored) return restored;
  return std::unexpected(pending);
}

}  // namespace wayfern
