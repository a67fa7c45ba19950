#include "app/agent_runtime/model/settings_composer_configuration_field.hpp"

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

constexpr foundation::StringEnumTable<SettingsComposerConfigurationField, 3> kFieldTexts{{
    {SettingsComposerConfigurationField::modelRouteID, "modelRouteID"},
    {SettingsComposerConfigurationField::modelCatalogRevision, "modelCatalogRevision"},
    {SettingsComposerConfigurationField::reasoningEffort, "reasoningEffort"},
}};

}  // namespace

std::string_view rawValue(SettingsComposerConfigurationField field) { return foundation::enumToString(kFieldTexts, field); }

std::optional<SettingsComposerConfigurationField> settingsComposerConfigurationFieldFromRawValue(std::string_view text) {
  return foundation::enumFromString(kFieldTexts, text);
}

}  // namespace wayfern
