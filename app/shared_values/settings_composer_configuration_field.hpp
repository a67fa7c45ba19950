#pragma once
// Names the composer text a settings validation failure concerns.
#include <optional>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

// Text forms "modelRouteID", "modelCatalogRevision", "reasoningEffort".
FOUNDATION_NAMED_ENUM(SettingsComposerConfigurationField, modelRouteID, modelCatalogRevision, reasoningEffort);

std::string_view rawValue(SettingsComposerConfigurationField field);
std::optional<SettingsComposerConfigurationField> settingsComposerConfigurationFieldFromRawValue(std::string_view text);

}  // namespace wayfern
