#include "browser_provider/transport/host_link/browser_discovery_store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kRecordSuffix = ".json";
constexpr std::string_view kOwnerTypeOrMode = "owner-type-or-mode-mismatch";

BrowserProgramFailure directoryInvalid(const std::filesystem::path& directory, std::string reason) {
  return BrowserProgramFailure::discoveryDirectoryInvalid(directory.string(), std::move(reason));
}

BrowserProgramFailure recordInvalid(const std::filesystem::path& path, std::string reason) {
  return BrowserProgramFailure::discoveryRecordInvalid(path.string(), std::move(reason));
}

// Owned by the effective user, of the type asked for, permission bits exactly `mode`.
bool isOwn(const struct ::stat& status, mode_t type, mode_t mode) {
  return status.st_uid == ::geteuid() && (status.st_mode & S_IFMT) == type && (status.st_mode & 07777) == mode;
}

std::expected<void, BrowserProgramFailure> checkSocketDirectory(const std::filesystem::path& directory) {
  struct ::stat status{};
  if (::lstat(directory.c_str(), &status) != 0) return std::unexpected(directoryInvalid(directory, "missing-or-unreadable"));
  if (!isOwn(status, S_IFDIR, 0700)) return std::unexpected(directoryInvalid(directory, std::string(kOwnerTypeOrMode)));
  return {};
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

std::expected<std::vector<std::string>, BrowserProgramFailure> recordFileNames(const std::filesystem::path& directory) {
  std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(directory.c_str()));
  if (!listing) return std::unexpected(directoryInvalid(directory, "enumeration-failed"));
  std::vector<std::string> names;
  errno = 0;
  while (const ::dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name.ends_with(kRecordSuffix)) names.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) return std::unexpected(directoryInvalid(directory, "enumeration-failed"));
  std::ranges::sort(names);
  return names;
}

struct DescriptorCloser {
  int descriptor;
  ~DescriptorCloser() { ::close(descriptor); }
};

// Exactly `size` bytes; never a byte beyond them.
std::expected<std::string, std::string> readExactly(int descriptor, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::read(descriptor, bytes.data() + filled, size - filled);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return std::unexpected("record-truncated");
    } else if (errno != EINTR) {
      return std::unexpected("read-failed-" + std::to_string(errno));
    }
  }
  return bytes;
}

bool isIdentityText(std::string_view text) {
  return !text.empty() && foundation::text::graphemeCount(text) <= kMaximumDiscoveryIdentityCharacters;
}

bool hasValidIdentityAndVersions(const CorvaneZurireviBrowserDiscoveryRecord& record, std::string_view team) {
  const bool knownBridge = record.bridgeProtocolVersion == native_host_discovery::kBridgeProtocolVersion ||
                           record.bridgeProtocolVersion == kRetiredBridgeProtocolVersion;
  return record.schemaVersion == native_host_discovery::kDiscoveryRecordSchemaVersion && knownBridge &&
         record.hostSigningIdentifier == native_host_discovery::kNativeHostSigningIdentifier &&
         record.hostSigningTeamIdentifier == team && foundation::Uuid::parse(record.hostNonce).has_value() &&
         isIdentityText(record.browserInstanceID) && isIdentityText(record.connectionID) &&
         isIdentityText(record.extensionVersion) && isIdentityText(record.localTransportVersion) &&
         isIdentityText(record.zurireviAPIProtocolVersion);
}

}  // namespace

std::filesystem::path standardizedSocketPath(const CorvaneZurireviBrowserDiscoveryRecord& record) {
  return std::filesystem::path(record.socketPath).lexically_normal();
}

CorvaneZurireviBrowserDiscoveryStore::CorvaneZurireviBrowserDiscoveryStore(
    CorvaneZurireviBrowserDiscoveryLocation location, std::string signingTeamIdentifier,
    const CorvaneZurireviBrowserHostProcessLivenessReading& liveness)
    : location_(std::move(location)), signingTeamIdentifier_(std::move(signingTeamIdentifier)), liveness_(&liveness) {}

std::expected<CorvaneZurireviBrowserDiscoveryScan, BrowserProgramFailure>
CorvaneZurireviBrowserDiscoveryStore::loadRecords() const {
  const auto& recordDirectory = location_.recordDirectory;
  struct ::stat status{};
  if (::lstat(recordDirectory.c_str(), &status) != 0) {
    if (errno == ENOENT) return CorvaneZurireviBrowserDiscoveryScan{};
    return std::unexpected(directoryInvalid(recordDirectory, "lstat-failed-" + std::to_string(errno)));
  }
  if (!isOwn(status, S_IFDIR, 0700)) return std::unexpected(directoryInvalid(recordDirectory, std::string(kOwnerTypeOrMode)));
  if (auto socketDirectory = checkSocketDirectory(location_.socketDirectory); !socketDirectory) {
    return std::unexpected(socketDirectory.error());
  }
  auto names = recordFileNames(recordDirectory);
  if (!names) return std::unexpected(names.error());
  if (names->size() > kMaximumDiscoveryRecordFiles) {
    return std::unexpected(BrowserProgramFailure::instanceInventoryLimitExceeded(kMaximumDiscoveryRecordFiles));
  }
  CorvaneZurireviBrowserDiscoveryScan scan;
  for (const auto& name : *names) {
    auto read = readRecordFile(name);
    if (!read) {
      if (read.error().kind() != BrowserProgramFailure::Case::discoveryRecordInvalid) return std::unexpected(read.error());
      scan.issues.push_back({read.error(), std::nullopt});
      continue;
    }
    if (!liveness_->isProcessAlive(read->record.hostProcessIdentifier)) continue;
    if (auto valid = validateRecord(read->record, read->file); !valid) {
      if (valid.error().kind() != BrowserProgramFailure::Case::discoveryRecordInvalid) return std::unexpected(valid.error());
      scan.issues.push_back({valid.error(), read->record});
      continue;
    }
    scan.records.push_back(std::move(read->record));
  }
  return scan;
}

std::expected<CorvaneZurireviBrowserDiscoveryRecordFile, BrowserProgramFailure>
CorvaneZurireviBrowserDiscoveryStore::readRecordFile(std::string_view fileName) const {
  const std::filesystem::path file = location_.recordDirectory / fileName;
  struct ::stat checked{};
  if (::lstat(file.c_str(), &checked) != 0 || !isOwn(checked, S_IFREG, 0600)) {
    return std::unexpected(recordInvalid(file, std::string(kOwnerTypeOrMode)));
  }
  if (checked.st_size < 1 || checked.st_size > kMaximumDiscoveryRecordBytes) {
    return std::unexpected(recordInvalid(file, "record-size-invalid"));
  }
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return std::unexpected(recordInvalid(file, "open-failed-" + std::to_string(errno)));
  const DescriptorCloser closer{descriptor};
  struct ::stat opened{};
  if (::fstat(descriptor, &opened) != 0 || opened.st_dev != checked.st_dev || opened.st_ino != checked.st_ino) {
    return std::unexpected(recordInvalid(file, "identity-changed"));
  }
  auto bytes = readExactly(descriptor, static_cast<std::size_t>(checked.st_size));
  if (!bytes) return std::unexpected(recordInvalid(file, bytes.error()));
  auto record = native_host_discovery::decodeDiscoveryRecord(*bytes);
  if (!record) return std::unexpected(recordInvalid(file, "json-invalid"));
  if (record->hostProcessIdentifier <= 0 || !foundation::Uuid::parse(record->discoveryID) ||
      fileName != native_host_discovery::discoveryRecordFileName(record->discoveryID)) {
    return std::unexpected(recordInvalid(file, "publication-identity-invalid"));
  }
  return CorvaneZurireviBrowserDiscoveryRecordFile{std::move(*record), file};
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDiscoveryStore::validateRecord(
    const CorvaneZurireviBrowserDiscoveryRecord& record, const std::filesystem::path& file) const {
  if (!hasValidIdentityAndVersions(record, signingTeamIdentifier_)) {
    return std::unexpected(recordInvalid(file, "identity-or-version-invalid"));
  }
  const auto socket = standardizedSocketPath(record);
  // Through a child name, so a trailing separator of the directory changes nothing.
  if (socket.parent_path() != (location_.socketDirectory / "socket").lexically_normal().parent_path()) {
    return std::unexpected(recordInvalid(file, "socket-outside-owned-directory"));
  }
  struct ::stat status{};
  if (::lstat(socket.c_str(), &status) != 0 || !isOwn(status, S_IFSOCK, 0600)) {
    return std::unexpected(recordInvalid(socket, std::string(kOwnerTypeOrMode)));
  }
  return {};
}

}  // namespace browser_provider
