#pragma once
// The last model route, reasoning effort and agent mode the composer accepted, as the settings keep it.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "app/shared_values/agent_mode_selection.hpp"
#include "app/shared_values/resolved_permission_configuration.hpp"
#include "app/shared_values/settings_composer_configuration_field.hpp"
#include "app/shared_values/settings_validation_failure.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

inline constexpr std::size_t kComposerConfigurationFieldMaximumUTF8Bytes = 256;

// The rule every composer text obeys, first failure reported: not empty, at most 256 UTF-8 bytes,
// no control or format character. The failure names `field`.
std::expected<void, SettingsValidationFailure> validateComposerConfigurationField(SettingsComposerConfigurationField field,
                                                                                 std::string_view text);

struct LastAcceptedComposerConfiguration {
  std::string modelRouteID;
  std::string modelCatalogRevision;  // the model catalog revision the route was chosen from
  std::string reasoningEffort;
  AgentModeSelection agentMode;
  ResolvedPermissionConfiguration permissionConfiguration;

  // Checks the three texts (route, catalog revision, effort) and then that `agentMode` is the
  // configuration's selection; returns the configuration unchanged. The sandbox and approval
  // fields are not examined here.
  static std::expected<LastAcceptedComposerConfiguration, SettingsValidationFailure> validate(
      const LastAcceptedComposerConfiguration& configuration);

  friend bool operator==(const LastAcceptedComposerConfiguration&, const LastAcceptedComposerConfiguration&) = default;
};

// Keys are the field names, all required; decoding does not validate.
foundation::Json toJSON(const LastAcceptedComposerConfiguration& configuration);
foundation::Decoded<LastAcceptedComposerConfiguration> fromJSON(const foundation::Json& json,
                                                                foundation::JsonTag<LastAcceptedComposerConfiguration>);

}  // namespace wayfern
