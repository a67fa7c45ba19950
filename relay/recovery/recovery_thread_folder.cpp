#include "relay/recovery/recovery_thread_folder.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "foundation/crypto/sha256.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/text/errno_text.hpp"
#include "platform/private_directory.hpp"

namespace relay {
namespace {

constexpr mode_t kRecoveryFolderMode = 0700;
constexpr mode_t kRecoveryFileMode = 0600;
constexpr std::size_t kTemporaryNameLength = 26;

std::string systemFailure(std::string_view operation, int errorNumber) {
  return std::string(operation) + ": " + foundation::errnoText(errorNumber);
}

// 26 characters of the RFC 4648 base32 alphabet from the kernel's random source.
std::string randomTemporarySuffix() {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::array<unsigned char, kTemporaryNameLength> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const auto got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string suffix;
  for (const auto byte : bytes) suffix += kAlphabet[byte % kAlphabet.size()];
  return suffix;
}

}  // namespace

std::expected<RecoveryThreadFolder, std::string> RecoveryThreadFolder::open(const std::string& directory,
                                                                            const std::string& thread) {
  if (directory.empty() || directory.front() != '/' || !isUUIDShaped(thread)) {
    return std::unexpected(std::string("invalid recovery media scope"));
  }
  if (auto created = platform::createMissingDirectories(directory); !created) {
    return std::unexpected(created.error().describe());
  }
  foundation::UniqueDescriptor base(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base.isOpen()) return std::unexpected(systemFailure("open recovery media directory", errno));
  if (::mkdirat(base.get(), thread.c_str(), kRecoveryFolderMode) != 0 && errno != EEXIST) {
    return std::unexpected(systemFailure("create recovery thread folder", errno));
  }
  foundation::UniqueDescriptor folder(
      ::openat(base.get(), thread.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.isOpen()) return std::unexpected(systemFailure("open recovery thread folder", errno));
  return RecoveryThreadFolder(std::move(folder));
}

std::expected<void, std::string> RecoveryThreadFolder::verifySavedImage(const std::string& name, std::string_view bytes,
                                                                        int* missing) const {
  const std::string conflict = "recovery image archive conflict";
  foundation::UniqueDescriptor file(::openat(folder_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!file.isOpen()) {
    if (errno == ENOENT && missing != nullptr) {
      *missing = ENOENT;
      return std::unexpected(systemFailure("open archived image", ENOENT));
    }
    // A symbolic link under the name refuses to open with O_NOFOLLOW.
    if (errno == ELOOP) return std::unexpected(conflict);
    return std::unexpected(systemFailure("open archived image", errno));
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(systemFailure("examine archived image", errno));
  if (!S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) != bytes.size()) {
    return std::unexpected(conflict);
  }
  foundation::Sha256 digest;
  std::array<char, 32768> buffer{};
  for (;;) {
    const auto got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(systemFailure("read archived image", errno));
    if (got == 0) break;
    digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  if (digest.finish() != foundation::sha256(bytes)) return std::unexpected(conflict);
  return {};
}

std::expected<std::string, std::string> RecoveryThreadFolder::writeTemporary(std::string_view prefix,
                                                                            std::string_view bytes) const {
  const std::string name = std::string(prefix) + randomTemporarySuffix();
  foundation::UniqueDescriptor file(
      ::openat(folder_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kRecoveryFileMode));
  if (!file.isOpen()) return std::unexpected(systemFailure("create temporary recovery file", errno));
  std::string failures;
  if (const auto written = foundation::writeAll(file.get(), bytes); !written) {
    failures = systemFailure("write", written.error());
  }
  if (::fsync(file.get()) != 0) failures += (failures.empty() ? "" : "; ") + systemFailure("sync", errno);
  if (file.close() != 0) failures += (failures.empty() ? "" : "; ") + systemFailure("close", errno);
  if (!failures.empty()) {
    remove(name);
    return std::unexpected(failures);
  }
  return name;
}

std::expected<void, int> RecoveryThreadFolder::link(const std::string& temporary, const std::string& name) const {
  if (::linkat(folder_.get(), temporary.c_str(), folder_.get(), name.c_str(), 0) != 0) return std::unexpected(errno);
  return {};
}

std::expected<void, std::string> RecoveryThreadFolder::rename(const std::string& temporary, const std::string& name) const {
  if (::renameat(folder_.get(), temporary.c_str(), folder_.get(), name.c_str()) != 0) {
    return std::unexpected(systemFailure("rename recovery index", errno));
  }
  return {};
}

void RecoveryThreadFolder::remove(const std::string& name) const { ::unlinkat(folder_.get(), name.c_str(), 0); }

std::string recoveryArchivePath(std::string_view directory, std::string_view thread, std::string_view name) {
  std::string joined = std::string(directory) + "/" + std::string(thread) + "/" + std::string(name);
  std::string path;
  std::size_t at = 0;
  while (at <= joined.size()) {
    const auto slash = joined.find('/', at);
    const auto element = std::string_view(joined).substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (element == "..") {
      path.erase(path.empty() ? 0 : path.rfind('/'));
    } else if (!element.empty() && element != ".") {
      path += "/" + std::string(element);
    }
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return path.empty() ? "/" : path;
}

}  // namespace relay
