#include "app/home_settings/settings_store/settings_file.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "app/home_settings/settings_store/legacy_settings_envelope.hpp"
#include "app/home_settings/settings_store/persisted_settings_envelope.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/private_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Failure = SettingsStoreFailure;

constexpr ::mode_t kSettingsDirectoryMode = 0700;
constexpr ::mode_t kSettingsFileMode = 0600;
// Any group or other permission bit refuses the file.
constexpr ::mode_t kForeignAccessBits = 077;

Failure storeFailureOfWrite(const foundation::AtomicWriteFailure& failure) {
  using Stage = foundation::AtomicWriteFailure::Stage;
  std::string path = failure.path.string();
  const auto code = static_cast<std::int32_t>(failure.errorNumber);
  switch (failure.stage) {
    case Stage::temporaryFileCreationFailed: return Failure::temporaryFileCreationFailed(std::move(path), code);
    case Stage::temporaryFileWriteFailed: return Failure::temporaryFileWriteFailed(std::move(path), code);
    case Stage::temporaryFileSyncFailed: return Failure::temporaryFileSyncFailed(std::move(path), code);
    case Stage::atomicReplaceFailed:
    case Stage::destinationExists: return Failure::atomicReplaceFailed(std::move(path), code);
    case Stage::directorySyncFailed: return Failure::directorySyncFailed(std::move(path), code);
  }
  return Failure::temporaryFileWriteFailed(std::move(path), code);
}

// Hidden beside the settings file, a fresh upper-case UUID each time.
std::string settingsTemporaryFileName() { return ".settings-" + foundation::Uuid::random().text() + ".tmp"; }

// The size to report for a file the bounded read refused: what the file system says, or just over
// the limit when the file grew past it only while it was read.
std::int64_t oversizedByteCount(const fs::path& path) {
  constexpr auto kJustOverLimit = static_cast<std::int64_t>(kMaximumSettingsFileBytes) + 1;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || status.st_size < kJustOverLimit) return kJustOverLimit;
  return static_cast<std::int64_t>(status.st_size);
}

// Why the settings folder cannot be trusted, in the store's own terms: a folder that is a symbolic link,
// belongs to someone else or is open to others is reported with the permission bits found on it.
Failure settingsDirectoryFailure(const platform::LocationFailure& failure) {
  using Kind = platform::LocationFailure::Kind;
  std::string path = failure.path.string();
  switch (failure.kind) {
    case Kind::inspectionFailed: return Failure::metadataReadFailed(std::move(path), failure.errorNumber);
    case Kind::notADirectory: return Failure::directoryCreationFailed(std::move(path), ENOTDIR);
    case Kind::symbolicLink:
    case Kind::wrongOwner:
    case Kind::wrongMode: {
      struct stat status {};
      const bool inspected = ::lstat(failure.path.c_str(), &status) == 0;
      return Failure::insecurePermissions(std::move(path), inspected ? static_cast<std::uint16_t>(status.st_mode & 07777)
                                                                     : static_cast<std::uint16_t>(failure.foundMode));
    }
    case Kind::homeUnavailable:
    case Kind::creationFailed: break;
  }
  return Failure::directoryCreationFailed(std::move(path), failure.errorNumber);
}

// Only "no such file" means missing; any other failure to look goes on to the permission check,
// which reports it, so a settings file that cannot be inspected is never replaced by defaults.
bool isMissing(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

SettingsFile::SettingsFile(fs::path fileURL, foundation::AtomicFileWriter writeFile,
                           foundation::RegularFileReader readFile)
    : fileURL_(std::move(fileURL)), writeFile_(std::move(writeFile)), readFile_(std::move(readFile)) {
  if (!writeFile_) {
    writeFile_ = [](const fs::path& path, std::string_view bytes, const foundation::AtomicWriteOptions& options) {
      return foundation::writeFileAtomically(path, bytes, options);
    };
  }
  if (!readFile_) {
    readFile_ = [](const fs::path& path) {
      return foundation::readRegularFile(path, kMaximumSettingsFileBytes, foundation::SymbolicLinks::refuse);
    };
  }
}

std::expected<WayfernSettingsSnapshot, Failure> SettingsFile::loadFromDisk() const {
  if (auto directory = ensureSettingsDirectory(); !directory) return std::unexpected(directory.error());
  if (isMissing(fileURL_)) {
    WayfernSettingsSnapshot created{SettingsRevision{1}, WayfernSettingsValues::defaultValues()};
    if (auto written = writeAtomically(created); !written) return std::unexpected(written.error());
    return created;
  }
  if (auto permissions = verifySettingsFilePermissions(); !permissions) return std::unexpected(permissions.error());
  auto bytes = readSettingsBytes();
  if (!bytes) return std::unexpected(bytes.error());

  const auto document = readSettingsDocument(*bytes);
  if (!document) return std::unexpected(Failure::decodingFailed(fileURL_.string()));
  const auto schemaVersion = decodeSettingsSchemaHeader(*document);
  if (!schemaVersion) return std::unexpected(Failure::decodingFailed(fileURL_.string()));

  if (isMigratedSettingsSchemaVersion(*schemaVersion)) return migrate(*schemaVersion, *document);
  if (*schemaVersion != kCurrentSettingsSchemaVersion && *schemaVersion != kPreviousSettingsSchemaVersion) {
    return std::unexpected(Failure::unsupportedSchemaVersion(*schemaVersion, kCurrentSettingsSchemaVersion));
  }
  auto decoded = decodePersistedSettingsEnvelope(*document);
  if (!decoded) return std::unexpected(Failure::decodingFailed(fileURL_.string()));
  auto snapshot = validated(std::move(*decoded));
  if (!snapshot || *schemaVersion == kCurrentSettingsSchemaVersion) return snapshot;
  return rewritten(*snapshot);
}

std::expected<WayfernSettingsSnapshot, Failure> SettingsFile::decodeCurrentEnvelope(std::string_view bytes) const {
  const auto document = readSettingsDocument(bytes);
  if (!document || !decodeSettingsSchemaHeader(*document)) {
    return std::unexpected(Failure::decodingFailed(fileURL_.string()));
  }
  auto decoded = decodePersistedSettingsEnvelope(*document);
  if (!decoded) return std::unexpected(Failure::decodingFailed(fileURL_.string()));
  return validated(std::move(*decoded));
}

std::expected<std::string, Failure> SettingsFile::encodeEnvelope(const WayfernSettingsSnapshot& snapshot) const {
  return checkedEnvelope(encodePersistedSettingsEnvelope(snapshot));
}

std::expected<std::string, Failure> SettingsFile::checkedEnvelope(
    std::expected<std::string, foundation::JsonWriteError> bytes) const {
  if (!bytes) return std::unexpected(Failure::encodingFailed());
  if (bytes->size() > kMaximumSettingsFileBytes) {
    return std::unexpected(Failure::fileTooLarge(fileURL_.string(), static_cast<std::int64_t>(bytes->size())));
  }
  return std::move(*bytes);
}

std::expected<void, Failure> SettingsFile::writeAtomically(const WayfernSettingsSnapshot& snapshot) const {
  auto bytes = encodeEnvelope(snapshot);
  if (!bytes) return std::unexpected(bytes.error());
  return writeEncoded(*bytes);
}

std::expected<void, Failure> SettingsFile::writeEncoded(std::string_view bytes) const {
  // The settings store's executor is there to block for each read and write (a thread of its own).
  auto written = [&] {
    const foundation::ScopedAllowBlocking onTheStoresExecutor;
    return writeFile_(fileURL_, bytes, {.mode = kSettingsFileMode, .temporaryName = settingsTemporaryFileName});
  }();
  if (!written) return std::unexpected(storeFailureOfWrite(written.error()));
  return {};
}

std::expected<void, Failure> SettingsFile::ensureSettingsDirectory() const {
  const fs::path directory = fileURL_.parent_path();
  const auto failed = [&directory](int code) {
    return std::unexpected(Failure::directoryCreationFailed(directory.string(), code));
  };
  fs::path prefix;
  for (const fs::path& component : directory.parent_path()) {
    prefix /= component;
    if (prefix == prefix.root_path()) continue;
    if (::mkdir(prefix.c_str(), kSettingsDirectoryMode) == 0) {
      // mkdir applies the umask; what it creates gets exactly 0700.
      if (::chmod(prefix.c_str(), kSettingsDirectoryMode) != 0) return failed(errno);
      continue;
    }
    if (errno != EEXIST) return failed(errno);
    struct stat status {};
    if (::stat(prefix.c_str(), &status) != 0) return failed(errno);
    if (!S_ISDIR(status.st_mode)) return failed(ENOTDIR);
  }
  // The settings folder itself is trusted only as a real folder of this user that nobody else may use.
  auto own = platform::ensurePrivateDirectory(directory);
  if (!own) return std::unexpected(settingsDirectoryFailure(own.error()));
  return {};
}

std::expected<void, Failure> SettingsFile::verifySettingsFilePermissions() const {
  // The path itself: a symbolic link is judged by its own mode, which on Linux always refuses it.
  struct stat status {};
  if (::lstat(fileURL_.c_str(), &status) != 0) return std::unexpected(Failure::metadataReadFailed(fileURL_.string(), errno));
  const auto permissions = static_cast<std::uint16_t>(status.st_mode & 07777);
  if ((permissions & kForeignAccessBits) != 0) {
    return std::unexpected(Failure::insecurePermissions(fileURL_.string(), permissions));
  }
  return {};
}

std::expected<std::string, Failure> SettingsFile::readSettingsBytes() const {
  auto contents = [this] {
    const foundation::ScopedAllowBlocking onTheStoresExecutor;
    return readFile_(fileURL_);
  }();
  if (contents) return std::move(contents->bytes);
  const foundation::FileReadFailure& failure = contents.error();
  switch (failure.kind) {
    case foundation::FileReadFailure::Kind::tooLarge:
      return std::unexpected(Failure::fileTooLarge(fileURL_.string(), oversizedByteCount(fileURL_)));
    case foundation::FileReadFailure::Kind::notFound:
      return std::unexpected(Failure::fileReadFailed(fileURL_.string(), ENOENT));
    default:
      return std::unexpected(Failure::fileReadFailed(fileURL_.string(), failure.errorNumber));
  }
}

std::expected<WayfernSettingsSnapshot, Failure> SettingsFile::validated(WayfernSettingsSnapshot snapshot) const {
  auto values = WayfernSettingsValues::validate(snapshot.values);
  if (!values) return std::unexpected(Failure::validation(values.error()));
  return WayfernSettingsSnapshot{snapshot.revision, std::move(*values)};
}

std::expected<WayfernSettingsSnapshot, Failure> SettingsFile::rewritten(const WayfernSettingsSnapshot& snapshot) const {
  const auto next = snapshot.revision.advanced();
  if (!next) return std::unexpected(next.error());
  WayfernSettingsSnapshot current{*next, snapshot.values};
  if (auto written = writeAtomically(current); !written) return std::unexpected(written.error());
  return current;
}

std::expected<WayfernSettingsSnapshot, Failure> SettingsFile::migrate(std::uint64_t schemaVersion,
                                                                      const foundation::Json& document) const {
  auto decoded = decodeLegacySettingsEnvelope(schemaVersion, document);
  if (!decoded) return std::unexpected(Failure::decodingFailed(fileURL_.string()));
  auto snapshot = validated(std::move(*decoded));
  if (!snapshot) return snapshot;
  return rewritten(*snapshot);
}

}  // namespace wayfern
