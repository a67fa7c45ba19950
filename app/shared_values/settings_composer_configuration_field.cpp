#include "app/shared_values/settings_composer_configuration_field.hpp"

namespace wayfern {

std::string_view rawValue(SettingsComposerConfigurationField field) { return foundation::caseName(field); }

std::optional<SettingsComposerConfigurationField> settingsComposerConfigurationFieldFromRawValue(std::string_view text) {
  return foundation::caseFromName<SettingsComposerConfigurationField>(text);
}

}  // namespace wayfern
