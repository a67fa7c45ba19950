#include "libs/native_host_discovery/discovery_store.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/private_directory.hpp"

namespace native_host_discovery {
namespace {

namespace fs = std::filesystem;

constexpr int kExists = EEXIST;        // 17
constexpr int kInvalid = EINVAL;       // 22
constexpr int kNotPermitted = EPERM;   // 1

DiscoveryStoreFailure refused(const fs::path& directory, std::string reason) {
  return DiscoveryStoreFailure::secureDirectoryInvalid({.path = directory.string(), .reason = std::move(reason)});
}

DiscoveryStoreFailure writeFailed(const fs::path& record, int code) {
  return DiscoveryStoreFailure::discoveryWriteFailed({.path = record.string(), .code = code});
}

DiscoveryStoreFailure cleanupFailed(const fs::path& record, int code) {
  return DiscoveryStoreFailure::discoveryCleanupFailed({.path = record.string(), .code = code});
}

// Writes everything, going on after short writes and interruptions; the error number, or 0.
int writeEverything(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

CorvaneZurireviNativeHostFileIdentity fileIdentityOf(const struct ::stat& status) {
  return {.device = static_cast<std::uint32_t>(status.st_dev), .inode = static_cast<std::uint64_t>(status.st_ino)};
}

bool isOwnFileWithIdentity(const struct ::stat& status, const CorvaneZurireviNativeHostFileIdentity& identity,
                           bool socket) {
  const bool rightType = socket ? S_ISSOCK(status.st_mode) : S_ISREG(status.st_mode);
  return rightType && status.st_uid == ::geteuid() && fileIdentityOf(status) == identity;
}

std::expected<void, DiscoveryStoreFailure> ensureSecureDirectory(const fs::path& directory) {
  if (!platform::createMissingDirectories(directory)) return std::unexpected(refused(directory, "create-failed"));
  // Opened without following a final link: the mode is changed and checked on this very directory.
  foundation::UniqueDescriptor opened(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!opened.isOpen()) return std::unexpected(refused(directory, "identity-or-mode-mismatch"));
  struct ::stat status {};
  if (::fstat(opened.get(), &status) != 0 || status.st_uid != ::geteuid()) {
    // Never change the mode of a directory that is not ours; a user cannot, and the superuser must not.
    return std::unexpected(refused(directory, "chmod-failed"));
  }
  if (::fchmod(opened.get(), 0700) != 0) return std::unexpected(refused(directory, "chmod-failed"));
  if (::fstat(opened.get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & 07777) != 0700) {
    return std::unexpected(refused(directory, "identity-or-mode-mismatch"));
  }
  return {};
}

CorvaneZurireviNativeHostDiscoveryStore::CorvaneZurireviNativeHostDiscoveryStore(fs::path recordDirectory)
    : recordDirectory_(std::move(recordDirectory)) {}

std::expected<CorvaneZurireviNativeHostDiscoveryPublication, DiscoveryStoreFailure>
CorvaneZurireviNativeHostDiscoveryStore::publish(const CorvaneZurireviNativeHostDiscoveryRecord& record) const {
  const fs::path recordPath = recordDirectory_ / discoveryRecordFileName(record.discoveryID);
  // The id names the file: only a UUID's text, so it never reaches outside the directory.
  if (!foundation::Uuid::parse(record.discoveryID)) return std::unexpected(writeFailed(recordPath, kInvalid));
  const fs::path temporaryPath =
      recordDirectory_ / ("." + record.discoveryID + "." + foundation::Uuid::random().lowercaseText() + ".tmp");

  struct ::stat status {};
  if (::lstat(recordPath.c_str(), &status) == 0) return std::unexpected(writeFailed(recordPath, kExists));
  if (errno != ENOENT) return std::unexpected(writeFailed(recordPath, errno));

  const std::string bytes = encodeDiscoveryRecord(record);
  foundation::UniqueDescriptor file(
      ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.isOpen()) return std::unexpected(writeFailed(recordPath, errno));
  const auto discardTemporary = [&](int code) {
    ::unlink(temporaryPath.c_str());
    return std::unexpected(writeFailed(recordPath, code));
  };
  if (const int code = writeEverything(file.get(), bytes); code != 0) return discardTemporary(code);
  if (::fsync(file.get()) != 0) return discardTemporary(errno);
  if (file.close() != 0) return discardTemporary(errno);
  if (::renameat2(AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, recordPath.c_str(), RENAME_NOREPLACE) != 0) {
    return discardTemporary(errno);
  }
  if (::chmod(recordPath.c_str(), 0600) != 0) {
    const int code = errno;
    ::unlink(recordPath.c_str());
    return std::unexpected(writeFailed(recordPath, code));
  }
  if (::lstat(recordPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & 07777) != 0600) {
    return std::unexpected(writeFailed(recordPath, kNotPermitted));
  }
  return CorvaneZurireviNativeHostDiscoveryPublication{.recordPath = recordPath, .fileIdentity = fileIdentityOf(status)};
}

std::expected<void, DiscoveryStoreFailure> CorvaneZurireviNativeHostDiscoveryStore::remove(
    const CorvaneZurireviNativeHostDiscoveryPublication& publication) const {
  const auto& recordPath = publication.recordPath;
  struct ::stat status {};
  if (::lstat(recordPath.c_str(), &status) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(cleanupFailed(recordPath, errno));
  }
  if (!isOwnFileWithIdentity(status, publication.fileIdentity, false)) {
    return std::unexpected(cleanupFailed(recordPath, kNotPermitted));
  }
  if (::unlink(recordPath.c_str()) != 0) return std::unexpected(cleanupFailed(recordPath, errno));
  return {};
}

}  // namespace native_host_discovery
