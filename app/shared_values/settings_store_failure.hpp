#pragma once
// Why the settings file store could not read, validate or write the settings.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/shared_values/settings_revision.hpp"
#include "app/shared_values/settings_validation_failure.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

class SettingsStoreFailure {
 public:
  enum class Case {
    directoryCreationFailed,
    metadataReadFailed,
    insecurePermissions,
    fileReadFailed,
    fileTooLarge,
    decodingFailed,
    unsupportedSchemaVersion,
    validation,
    revisionConflict,
    temporaryFileCreationFailed,
    temporaryFileWriteFailed,
    temporaryFileSyncFailed,
    atomicReplaceFailed,
    directorySyncFailed,
    revisionExhausted,
    encodingFailed,
    // The per-thread permission recovery list is full; the other settings are still written.
    threadPermissionSnapshotLimitReached,
  };

  // A file operation that failed on `path` with the operating system's error `code`.
  struct FileOperation {
    std::string path;
    std::int32_t code = 0;
    friend bool operator==(const FileOperation&, const FileOperation&) = default;
  };
  struct InsecurePermissions {
    std::string path;
    std::uint16_t mode = 0;  // the permission bits found on the file
    friend bool operator==(const InsecurePermissions&, const InsecurePermissions&) = default;
  };
  struct FileTooLarge {
    std::string path;
    std::int64_t byteCount = 0;
    friend bool operator==(const FileTooLarge&, const FileTooLarge&) = default;
  };
  struct UndecodableFile {
    std::string path;
    friend bool operator==(const UndecodableFile&, const UndecodableFile&) = default;
  };
  struct SchemaVersions {
    std::uint64_t found = 0;
    std::uint64_t supported = 0;
    friend bool operator==(const SchemaVersions&, const SchemaVersions&) = default;
  };
  struct RevisionConflict {
    SettingsRevision expected;
    SettingsRevision actual;
    friend bool operator==(const RevisionConflict&, const RevisionConflict&) = default;
  };
  using Payload = std::variant<std::monostate, FileOperation, InsecurePermissions, FileTooLarge, UndecodableFile,
                               SchemaVersions, SettingsValidationFailure, RevisionConflict>;

  static SettingsStoreFailure directoryCreationFailed(std::string path, std::int32_t code);
  static SettingsStoreFailure metadataReadFailed(std::string path, std::int32_t code);
  static SettingsStoreFailure insecurePermissions(std::string path, std::uint16_t mode);
  static SettingsStoreFailure fileReadFailed(std::string path, std::int32_t code);
  static SettingsStoreFailure fileTooLarge(std::string path, std::int64_t byteCount);
  static SettingsStoreFailure decodingFailed(std::string path);
  static SettingsStoreFailure unsupportedSchemaVersion(std::uint64_t found, std::uint64_t supported);
  static SettingsStoreFailure validation(SettingsValidationFailure failure);
  static SettingsStoreFailure revisionConflict(SettingsRevision expected, SettingsRevision actual);
  static SettingsStoreFailure temporaryFileCreationFailed(std::string path, std::int32_t code);
  static SettingsStoreFailure temporaryFileWriteFailed(std::string path, std::int32_t code);
  static SettingsStoreFailure temporaryFileSyncFailed(std::string path, std::int32_t code);
  static SettingsStoreFailure atomicReplaceFailed(std::string path, std::int32_t code);
  static SettingsStoreFailure directorySyncFailed(std::string path, std::int32_t code);
  static SettingsStoreFailure revisionExhausted();
  static SettingsStoreFailure encodingFailed();
  static SettingsStoreFailure threadPermissionSnapshotLimitReached();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The stable code the settings window shows: "settings" + the case name capitalised, except
  // "settingsSchemaVersionUnsupported" and "settingsValidationFailed". Payloads do not matter.
  std::string_view code() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(SettingsStoreFailure, Payload);

 private:
  SettingsStoreFailure(Case kind, Payload payload);
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
