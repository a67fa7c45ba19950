#pragma once
// Why a settings values record (or a composer configuration inside it) was refused.
#include <cstdint>
#include <variant>

#include "app/shared_values/settings_composer_configuration_field.hpp"
#include "app/shared_values/thread_permission_recovery_snapshot.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define SETTINGS_VALIDATION_FAILURE_CASES                                                    \
  ((emptyComposerConfigurationField, SettingsComposerConfigurationField))                    \
  ((composerConfigurationFieldTooLong, SettingsComposerConfigurationField))                  \
  ((composerConfigurationFieldContainsControlCharacter, SettingsComposerConfigurationField)) \
  ((invalidHomeMascotAppearanceCount, HomeMascotAppearanceCount, ownFactory))                \
  ((threadPermissionSnapshotInvalid, ThreadPermissionRecoveryValidationFailure))             \
  ((invalidAgentMode))                                                                       \
  ((duplicateThreadPermissionSnapshot))                                                      \
  ((duplicateHomeMascotAppearance))

class SettingsValidationFailure {
 public:
  struct HomeMascotAppearanceCount {
    std::int64_t found = 0;
    std::int64_t required = 0;
    friend bool operator==(const HomeMascotAppearanceCount&, const HomeMascotAppearanceCount&) = default;
  };
  using Payload = std::variant<std::monostate, SettingsComposerConfigurationField, HomeMascotAppearanceCount,
                               ThreadPermissionRecoveryValidationFailure>;
  FOUNDATION_FAILURE_CASES(SettingsValidationFailure, SETTINGS_VALIDATION_FAILURE_CASES);

  // The number of home mascot appearances a values record must hold when it holds the list.
  static constexpr std::int64_t kRequiredHomeMascotAppearanceCount = 7;

  // `required` is always 7.
  static SettingsValidationFailure invalidHomeMascotAppearanceCount(std::int64_t found);
};

}  // namespace wayfern
