#pragma once
// What "load_workspace_dependencies" reports of the office tools: where the prepared runtime, launcher,
// fonts and skills are, or why they are not ready. A read of the handle's state; it changes nothing.
#include <vector>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"

namespace wayfern {

class OfficeToolsInstallationHandle;

struct WorkspaceDependenciesAnswer {
  VadedJSONValue value;
  bool success = false;  // only the ready answer
};

// `skills`: the agent's skills as last listed (not reloaded), for whether each office skill is enabled.
WorkspaceDependenciesAnswer workspaceDependenciesStatus(const OfficeToolsInstallationHandle& handle,
                                                        const std::vector<AgentExtensionSkill>& skills);

}  // namespace wayfern
