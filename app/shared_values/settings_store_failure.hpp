#pragma once
// Why the settings file store could not read, validate or write the settings.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/shared_values/settings_revision.hpp"
#include "app/shared_values/settings_validation_failure.hpp"
#include "foundation/values/failure_cases.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

// The cases and what each carries.
#define SETTINGS_STORE_FAILURE_CASES                                                                 \
  ((directoryCreationFailed, FileOperation, ((std::string, path))((std::int32_t, code))))            \
  ((metadataReadFailed, FileOperation, ((std::string, path))((std::int32_t, code))))                 \
  ((insecurePermissions, InsecurePermissions, ((std::string, path))((std::uint16_t, mode))))         \
  ((fileReadFailed, FileOperation, ((std::string, path))((std::int32_t, code))))                     \
  ((fileTooLarge, FileTooLarge, ((std::string, path))((std::int64_t, byteCount))))                   \
  ((decodingFailed, UndecodableFile, ((std::string, path))))                                         \
  ((unsupportedSchemaVersion, SchemaVersions, ((std::uint64_t, found))((std::uint64_t, supported)))) \
  ((validation, SettingsValidationFailure))                                                          \
  ((revisionConflict, RevisionConflict, ((SettingsRevision, expected))((SettingsRevision, actual)))) \
  ((temporaryFileCreationFailed, FileOperation, ((std::string, path))((std::int32_t, code))))        \
  ((temporaryFileWriteFailed, FileOperation, ((std::string, path))((std::int32_t, code))))           \
  ((temporaryFileSyncFailed, FileOperation, ((std::string, path))((std::int32_t, code))))            \
  ((atomicReplaceFailed, FileOperation, ((std::string, path))((std::int32_t, code))))                \
  ((directorySyncFailed, FileOperation, ((std::string, path))((std::int32_t, code))))                \
  ((revisionExhausted))                                                                              \
  ((encodingFailed))                                                                                 \
  /* The per-thread permission recovery list is full; the other settings are still written. */       \
  ((threadPermissionSnapshotLimitReached))

class SettingsStoreFailure {
 public:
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
  FOUNDATION_FAILURE_CASES(SettingsStoreFailure, SETTINGS_STORE_FAILURE_CASES);

  // The stable code the settings window shows: "settings" + the case name capitalised, except
  // "settingsSchemaVersionUnsupported" and "settingsValidationFailed". Payloads do not matter.
  std::string_view code() const;
};

}  // namespace wayfern
