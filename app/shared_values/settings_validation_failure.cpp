#include "app/shared_values/settings_validation_failure.hpp"

namespace wayfern {

SettingsValidationFailure SettingsValidationFailure::emptyComposerConfigurationField(
    SettingsComposerConfigurationField field) {
  return {Case::emptyComposerConfigurationField, field};
}

SettingsValidationFailure SettingsValidationFailure::composerConfigurationFieldTooLong(
    SettingsComposerConfigurationField field) {
  return {Case::composerConfigurationFieldTooLong, field};
}

SettingsValidationFailure SettingsValidationFailure::composerConfigurationFieldContainsControlCharacter(
    SettingsComposerConfigurationField field) {
  return {Case::composerConfigurationFieldContainsControlCharacter, field};
}

SettingsValidationFailure SettingsValidationFailure::invalidHomeMascotAppearanceCount(std::int64_t found) {
  return {Case::invalidHomeMascotAppearanceCount, HomeMascotAppearanceCount{found, kRequiredHomeMascotAppearanceCount}};
}

SettingsValidationFailure SettingsValidationFailure::threadPermissionSnapshotInvalid(
    ThreadPermissionRecoveryValidationFailure reason) {
  return {Case::threadPermissionSnapshotInvalid, reason};
}

SettingsValidationFailure SettingsValidationFailure::invalidAgentMode() { return {Case::invalidAgentMode, {}}; }

SettingsValidationFailure SettingsValidationFailure::duplicateThreadPermissionSnapshot() {
  return {Case::duplicateThreadPermissionSnapshot, {}};
}

SettingsValidationFailure SettingsValidationFailure::duplicateHomeMascotAppearance() {
  return {Case::duplicateHomeMascotAppearance, {}};
}

}  // namespace wayfern
