#pragma once
// The params of the composer's three settings commits, decoded strictly: a value of the wrong JSON type
// counts as missing, and nothing comes back when a rule is broken.
#include <optional>
#include <string>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/shared_values/last_accepted_composer_configuration.hpp"

namespace wayfern {

// "composerConfigurationCommit": "modelRouteID", "modelCatalogRevision" and "effort" (each non-empty, at
// most 256 UTF-8 bytes, no control character) and the permission parameters of a turn.
std::optional<LastAcceptedComposerConfiguration> decodeComposerConfiguration(const VadedJSONValue& params);

struct ComposerModelPreference {
  std::string modelRouteID;
  std::string reasoningEffort;
};
// "composerModelPreferenceCommit": exactly the two strings "effort" and "modelRouteID", passed on as they are.
std::optional<ComposerModelPreference> decodeComposerModelPreference(const VadedJSONValue& params);

// "composerAgentModePreferenceCommit": the agent mode of the permission parameters.
std::optional<AgentModeSelection> decodeComposerAgentModePreference(const VadedJSONValue& params);

}  // namespace wayfern
