#include "app/shared_values/settings_validation_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(SettingsValidationFailure, SETTINGS_VALIDATION_FAILURE_CASES);

SettingsValidationFailure SettingsValidationFailure::invalidHomeMascotAppearanceCount(std::int64_t found) {
  return {Case::invalidHomeMascotAppearanceCount, HomeMascotAppearanceCount{found, kRequiredHomeMascotAppearanceCount}};
}

}  // namespace wayfern
