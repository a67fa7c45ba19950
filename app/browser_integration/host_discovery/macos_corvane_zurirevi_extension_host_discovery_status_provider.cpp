#include "app/browser_integration/host_discovery/macos_corvane_zurirevi_extension_host_discovery_status_provider.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/uuid.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"
#include "libs/native_host_discovery/host_socket_name.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using ProbeFailure = CorvaneZurireviExtensionHostDiscoveryProbeFailure;
template <class T>
using Probe = std::expected<T, ProbeFailure>;
using Record = native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord;
using Provider = MacOSCorvaneZurireviExtensionHostDiscoveryStatusProvider;

constexpr std::size_t kMaximumNameBytes = 1'029;
constexpr std::size_t kMaximumTextCharacters = 1'024;
constexpr std::size_t kMaximumRecordDepth = 8;
constexpr std::array<std::string_view, 13> kRecordKeys = {
    "bridgeProtocolVersion", "browserInstanceId", "connectionId",   "discoveryId",      "extensionVersion",
    "hostNonce",             "hostPid",           "hostSigningIdentifier", "hostSigningTeamIdentifier",
    "localTransportVersion", "schemaVersion",     "socketPath",     "zurireviAPIProtocolVersion"};

bool ownedWithMode(const struct stat& status, ::mode_t mode) {
  return status.st_uid == ::geteuid() && (status.st_mode & 07777) == mode;
}

// A directory pinned by a descriptor opened without following links.
struct PinnedDirectory {
  fs::path path;
  foundation::UniqueDescriptor descriptor;

  // The path still names the pinned directory, which is still the user's with mode 0700.
  Probe<void> checkIdentity() const {
    struct stat byPath {};
    struct stat byDescriptor {};
    if (::lstat(path.c_str(), &byPath) != 0 || ::fstat(descriptor.get(), &byDescriptor) != 0 ||
        byPath.st_dev != byDescriptor.st_dev || byPath.st_ino != byDescriptor.st_ino || !S_ISDIR(byPath.st_mode) ||
        !ownedWithMode(byPath, 0700))
      return std::unexpected(ProbeFailure::directoryIdentityChanged);
    return {};
  }
};

// Nothing when the directory does not exist.
Probe<std::optional<PinnedDirectory>> openOwnedDirectory(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(ProbeFailure::directoryStatusUnavailable);
  }
  if (!S_ISDIR(status.st_mode) || !ownedWithMode(status, 0700))
    return std::unexpected(ProbeFailure::directorySecurityInvalid);
  PinnedDirectory directory{path, foundation::UniqueDescriptor(
                                      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC))};
  if (!directory.descriptor.isOpen()) return std::unexpected(ProbeFailure::directoryOpenFailed);
  if (auto same = directory.checkIdentity(); !same) return std::unexpected(same.error());
  return directory;
}

// The names ending in ".json", in ascending order, listed through the pinned descriptor.
Probe<std::vector<std::string>> recordNames(const PinnedDirectory& directory) {
  const int listing = ::fcntl(directory.descriptor.get(), F_DUPFD_CLOEXEC, 0);
  DIR* stream = listing < 0 ? nullptr : ::fdopendir(listing);
  if (stream == nullptr) {
    if (listing >= 0) ::close(listing);
    return std::unexpected(ProbeFailure::directoryEnumerationFailed);
  }
  ::rewinddir(stream);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name.ends_with(".json")) names.emplace_back(name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(stream);
  if (error != 0) return std::unexpected(ProbeFailure::directoryEnumerationFailed);
  std::ranges::sort(names);
  return names;
}

Probe<std::string> readRecordBytes(const PinnedDirectory& directory, const std::string& name) {
  if (name.empty() || name.size() > kMaximumNameBytes || name.find('/') != std::string::npos)
    return std::unexpected(ProbeFailure::recordNameInvalid);
  // Non-blocking, so that a FIFO under a record's name cannot hold the probe: fstat refuses it next.
  const foundation::UniqueDescriptor file(
      ::openat(directory.descriptor.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!file.isOpen()) return std::unexpected(ProbeFailure::recordOpenFailed);
  struct stat before {};
  if (::fstat(file.get(), &before) != 0 || !S_ISREG(before.st_mode) || !ownedWithMode(before, 0600) ||
      before.st_size < 1 || static_cast<std::size_t>(before.st_size) > Provider::kMaximumRecordBytes)
    return std::unexpected(ProbeFailure::recordSecurityInvalid);

  std::string bytes(static_cast<std::size_t>(before.st_size), '\0');
  for (std::size_t filled = 0; filled < bytes.size();) {
    const ssize_t count = ::pread(file.get(), bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::unexpected(ProbeFailure::recordReadFailed);
    if (count == 0) return std::unexpected(ProbeFailure::recordTruncated);
    filled += static_cast<std::size_t>(count);
  }
  char beyond = 0;
  ssize_t extra = 0;
  do {
    extra = ::pread(file.get(), &beyond, 1, before.st_size);
  } while (extra < 0 && errno == EINTR);
  struct stat after {};
  if (extra != 0 || ::fstat(file.get(), &after) != 0 || after.st_dev != before.st_dev ||
      after.st_ino != before.st_ino || after.st_size != before.st_size)
    return std::unexpected(ProbeFailure::recordIdentityChanged);
  return bytes;
}

Probe<Record> decodeRecord(std::string_view bytes) {
  const auto json = foundation::readJson(bytes, {.maximumDepth = kMaximumRecordDepth,
                                                 .duplicateMembers = foundation::DuplicateMemberPolicy::reject,
                                                 .allowScalarTopLevel = true});
  if (!json) {
    return std::unexpected(json.error() == foundation::JsonReadError::depthExceeded ? ProbeFailure::recordSchemaInvalid
                                                                                     : ProbeFailure::recordJSONInvalid);
  }
  const auto* object = json->ifObject();
  if (object == nullptr || object->size() != kRecordKeys.size() ||
      !std::ranges::all_of(kRecordKeys, [object](std::string_view key) { return object->contains(key); }))
    return std::unexpected(ProbeFailure::recordSchemaInvalid);
  auto record = foundation::decodeJSON<Record>(*json);
  if (!record) return std::unexpected(ProbeFailure::recordSchemaInvalid);
  return std::move(*record);
}

bool isLowercaseCanonicalUUID(const std::string& text) {
  const auto uuid = foundation::Uuid::parse(text);
  return uuid && uuid->lowercaseText() == text;
}

// Non-empty, at most 1,024 characters (code points of valid UTF-8), none of them a control character.
bool isRecordText(std::string_view text) {
  if (text.empty()) return false;
  std::size_t characters = 0;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const auto byte = static_cast<unsigned char>(text[index]);
    if (byte < 0x20 || byte == 0x7F) return false;
    // C1 controls U+0080 to U+009F are C2 80 to C2 9F.
    if (byte == 0xC2 && index + 1 < text.size() && static_cast<unsigned char>(text[index + 1]) <= 0x9F) return false;
    if ((byte & 0xC0) != 0x80) ++characters;
  }
  return characters <= kMaximumTextCharacters;
}

Probe<void> checkRecord(const Record& record, const std::string& fileName, const fs::path& socketDirectory,
                        const std::string& teamIdentifier) {
  const bool identity =
      record.schemaVersion == native_host_discovery::kDiscoveryRecordSchemaVersion &&
      (record.bridgeProtocolVersion == "2.0.0" || record.bridgeProtocolVersion == "1.0.0") &&
      record.hostSigningIdentifier == native_host_discovery::kNativeHostSigningIdentifier &&
      record.hostSigningTeamIdentifier == teamIdentifier && record.hostProcessIdentifier >= 1 &&
      isLowercaseCanonicalUUID(record.discoveryID) && isLowercaseCanonicalUUID(record.hostNonce) &&
      fileName == native_host_discovery::discoveryRecordFileName(record.discoveryID) &&
      std::ranges::all_of(std::array{&record.browserInstanceID, &record.connectionID, &record.extensionVersion,
                                     &record.localTransportVersion, &record.zurireviAPIProtocolVersion},
                          [](const std::string* text) { return isRecordText(*text); });
  if (!identity) return std::unexpected(ProbeFailure::recordIdentityInvalid);
  const fs::path socket = record.socketPath;
  if (!record.socketPath.starts_with("/") || socket.lexically_normal() != socket ||
      socket != socketDirectory / native_host_discovery::hostSocketFileName(record.discoveryID))
    return std::unexpected(ProbeFailure::socketPathInvalid);
  return {};
}

// False when the record's host has no socket.
Probe<bool> hasOwnSocket(const PinnedDirectory& sockets, const Record& record) {
  const auto name = native_host_discovery::hostSocketFileName(record.discoveryID);
  struct stat status {};
  if (::fstatat(sockets.descriptor.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    return std::unexpected(ProbeFailure::socketStatusUnavailable);
  }
  if (!S_ISSOCK(status.st_mode) || !ownedWithMode(status, 0600))
    return std::unexpected(ProbeFailure::socketSecurityInvalid);
  return true;
}

}  // namespace

Provider::MacOSCorvaneZurireviExtensionHostDiscoveryStatusProvider(fs::path recordDirectoryURL,
                                                                   fs::path socketDirectoryURL,
                                                                   std::string teamIdentifier, ProcessSignal signal)
    : recordDirectoryURL_(recordDirectoryURL.lexically_normal()),
      socketDirectoryURL_(socketDirectoryURL.lexically_normal()),
      teamIdentifier_(std::move(teamIdentifier)),
      signal_(signal != nullptr ? signal : &::kill) {}

std::expected<ExtensionHostConnections, ProbeFailure> Provider::connections() const {
  if (!recordDirectoryURL_.string().starts_with("/") || !socketDirectoryURL_.string().starts_with("/"))
    return std::unexpected(ProbeFailure::invalidLocation);

  auto records = openOwnedDirectory(recordDirectoryURL_);
  if (!records) return std::unexpected(records.error());
  if (!*records) return std::nullopt;
  const PinnedDirectory& recordDirectory = **records;
  const auto names = recordNames(recordDirectory);
  if (!names) return std::unexpected(names.error());
  if (auto same = recordDirectory.checkIdentity(); !same) return std::unexpected(same.error());
  if (names->empty()) return std::nullopt;
  if (names->size() > kMaximumRecords) return std::unexpected(ProbeFailure::recordLimitExceeded);

  std::vector<Record> decoded;
  for (const auto& name : *names) {
    const auto bytes = readRecordBytes(recordDirectory, name);
    if (!bytes) return std::unexpected(bytes.error());
    auto record = decodeRecord(*bytes);
    if (!record) return std::unexpected(record.error());
    if (auto valid = checkRecord(*record, name, socketDirectoryURL_, teamIdentifier_); !valid)
      return std::unexpected(valid.error());
    decoded.push_back(std::move(*record));
  }
  if (auto same = recordDirectory.checkIdentity(); !same) return std::unexpected(same.error());

  auto sockets = openOwnedDirectory(socketDirectoryURL_);
  if (!sockets) return std::unexpected(sockets.error());
  if (!*sockets) return std::nullopt;
  std::vector<CorvaneZurireviExtensionHostConnectionEvidence> live;
  for (const auto& record : decoded) {
    const auto socket = hasOwnSocket(**sockets, record);
    if (!socket) return std::unexpected(socket.error());
    if (!*socket) continue;
    // Signal 0 only asks whether the process exists; another user's process refuses it and is alive.
    if (signal_(record.hostProcessIdentifier, 0) != 0 && errno != EPERM) continue;
    live.push_back({record.discoveryID, record.browserInstanceID, record.connectionID, record.hostProcessIdentifier,
                    record.extensionVersion, record.localTransportVersion, record.zurireviAPIProtocolVersion});
  }
  if (auto same = (*sockets)->checkIdentity(); !same) return std::unexpected(same.error());
  if (live.empty()) return std::nullopt;
  return live;
}

}  // namespace wayfern
