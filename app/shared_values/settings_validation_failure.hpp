#pragma once
// Why a settings values record (or a composer configuration inside it) was refused.
#include <cstdint>
#include <variant>

#include "app/shared_values/settings_composer_configuration_field.hpp"
#include "app/shared_values/thread_permission_recovery_snapshot.hpp"

namespace wayfern {

class SettingsValidationFailure {
 public:
  enum class Case {
    emptyComposerConfigurationField,
    composerConfigurationFieldTooLong,
    composerConfigurationFieldContainsControlCharacter,
    invalidHomeMascotAppearanceCount,
    threadPermissionSnapshotInvalid,
    invalidAgentMode,
    duplicateThreadPermissionSnapshot,
    duplicateHomeMascotAppearance,
  };
  struct HomeMascotAppearanceCount {
    std::int64_t found = 0;
    std::int64_t required = 0;
    friend bool operator==(const HomeMascotAppearanceCount&, const HomeMascotAppearanceCount&) = default;
  };
  using Payload = std::variant<std::monostate, SettingsComposerConfigurationField, HomeMascotAppearanceCount,
                               ThreadPermissionRecoveryValidationFailure>;

  // The number of home mascot appearances a values record must hold when it holds the list.
  static constexpr std::int64_t kRequiredHomeMascotAppearanceCount = 7;

  static SettingsValidationFailure emptyComposerConfigurationField(SettingsComposerConfigurationField field);
  static SettingsValidationFailure composerConfigurationFieldTooLong(SettingsComposerConfigurationField field);
  static SettingsValidationFailure composerConfigurationFieldContainsControlCharacter(
      SettingsComposerConfigurationField field);
  // `required` is always 7.
  static SettingsValidationFailure invalidHomeMascotAppearanceCount(std::int64_t found);
  static SettingsValidationFailure threadPermissionSnapshotInvalid(ThreadPermissionRecoveryValidationFailure reason);
  static SettingsValidationFailure invalidAgentMode();
  static SettingsValidationFailure duplicateThreadPermissionSnapshot();
  static SettingsValidationFailure duplicateHomeMascotAppearance();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }
  friend bool operator==(const SettingsValidationFailure&, const SettingsValidationFailure&) = default;

 private:
  SettingsValidationFailure(Case kind, Payload payload) : kind_(kind), payload_(payload) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
