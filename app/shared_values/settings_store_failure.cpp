#include "app/shared_values/settings_store_failure.hpp"

#include "foundation/contract/contract_violation.hpp"

#include <utility>

namespace wayfern {

SettingsStoreFailure::SettingsStoreFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(SettingsStoreFailure, Payload);

SettingsStoreFailure SettingsStoreFailure::directoryCreationFailed(std::string path, std::int32_t code) {
  return {Case::directoryCreationFailed, FileOperation{std::move(path), code}};
}
SettingsStoreFailure SettingsStoreFailure::metadataReadFailed(std::string path, std::int32_t code) {
  return {Case::metadataReadFailed, FileOperation{std::move(path), code}};
}
SettingsStoreFailure SettingsStoreFailure::insecurePermissions(std::string path, std::uint16_t mode) {
  return {Case::insecurePermissions, InsecurePermissions{std::move(path), mode}};
}
SettingsStoreFailure SettingsStoreFailure::fileReadFailed(std::string path, std::int32_t code) {
  return {Case::fileReadFailed, FileOperation{std::move(path), code}};
}
SettingsStoreFailure SettingsStoreFailure::fileTooLarge(std::string path, std::int64_t byteCount) {
  return {Case::fileTooLarge, FileTooLarge{std::move(path), byteCount}};
}
SettingsStoreFailure SettingsStoreFailure::decodingFailed(std::string path) {
  return {Case::decodingFailed, UndecodableFile{std::move(path)}};
}
SettingsStoreFailure SettingsStoreFailure::unsupportedSchemaVersion(std::uint64_t found, std::uint64_t supported) {
  return {Case::unsupportedSchemaVersion, SchemaVersions{found, supported}};
}
SettingsStoreFailure SettingsStoreFailure::validation(SettingsValidationFailure failure) {
  return {Case::validation, std::move(failure)};
}
SettingsStoreFailure SettingsStoreFailure::revisionConflict(SettingsRevision expected, SettingsRevision actual) {
  return {Case::revisionConflict, RevisionConflict{expected, actual}};
}
SettingsStoreFailure SettingsStoreFailure::temporaryFileCreationFailed(std::string path, std::int32_t code) {
  return {Case::temporaryFileCreationFailed, FileOperation{std::move(path), code}};
}
SettingsStoreFailure SettingsStoreFailure::temporaryFileWriteFailed(std::string path, std::int32_t code) {
  return {Case::temporaryFileWriteFailed, FileOperation{std::move(path), code}};
}
SettingsStoreFailure SettingsStoreFailure::temporaryFileSyncFailed(std::string path, std::int32_t code) {
  return {Case::temporaryFileSyncFailed, FileOperation{std::move(path), code}};
}
SettingsStoreFailure SettingsStoreFailure::atomicReplaceFailed(std::string path, std::int32_t code) {
  return {Case::atomicReplaceFailed, FileOperation{std::move(path), code}};
}
SettingsStoreFailure SettingsStoreFailure::directorySyncFailed(std::string path, std::int32_t code) {
  return {Case::directorySyncFailed, FileOperation{std::move(path), code}};
}
SettingsStoreFailure SettingsStoreFailure::revisionExhausted() { return {Case::revisionExhausted, std::monostate{}}; }
SettingsStoreFailure SettingsStoreFailure::encodingFailed() { return {Case::encodingFailed, std::monostate{}}; }
SettingsStoreFailure SettingsStoreFailure::threadPermissionSnapshotLimitReached() {
  return {Case::threadPermissionSnapshotLimitReached, std::monostate{}};
}

std::string_view SettingsStoreFailure::code() const {
  switch (kind_) {
    case Case::directoryCreationFailed: return "settingsDirectoryCreationFailed";
    case Case::metadataReadFailed: return "settingsMetadataReadFailed";
    case Case::insecurePermissions: return "settingsInsecurePermissions";
    case Case::fileReadFailed: return "settingsFileReadFailed";
    case Case::fileTooLarge: return "settingsFileTooLarge";
    case Case::decodingFailed: return "settingsDecodingFailed";
    case Case::unsupportedSchemaVersion: return "settingsSchemaVersionUnsupported";
    case Case::validation: return "settingsValidationFailed";
    case Case::revisionConflict: return "settingsRevisionConflict";
    case Case::temporaryFileCreationFailed: return "settingsTemporaryFileCreationFailed";
    case Case::temporaryFileWriteFailed: return "settingsTemporaryFileWriteFailed";
    case Case::temporaryFileSyncFailed: return "settingsTemporaryFileSyncFailed";
    case Case::atomicReplaceFailed: return "settingsAtomicReplaceFailed";
    case Case::directorySyncFailed: return "settingsDirectorySyncFailed";
    case Case::revisionExhausted: return "settingsRevisionExhausted";
    case Case::encodingFailed: return "settingsEncodingFailed";
    case Case::threadPermissionSnapshotLimitReached: return "settingsThreadPermissionSnapshotLimitReached";
  }
  foundation::contractViolation("a SettingsStoreFailure of no known case");
}

}  // namespace wayfern
