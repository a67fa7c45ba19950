#include "app/shared_values/settings_store_failure.hpp"

#include "foundation/contract/contract_violation.hpp"

#include <utility>

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(SettingsStoreFailure, SETTINGS_STORE_FAILURE_CASES);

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
