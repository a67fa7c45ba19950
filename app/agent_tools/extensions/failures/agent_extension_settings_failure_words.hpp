#pragma once
// An extension settings failure as a person reads it on a settings page: one sentence in words that
// says what went wrong and carries the values of its case (an operation, a server, a resource, a limit,
// what the agent runtime answered), never a type name.
#include <string>

#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"

namespace wayfern {

// E.g. "The agent runtime's answer about the skills list could not be read."
std::string agentExtensionSettingsFailureWords(const AgentExtensionSettingsFailure& failure);

}  // namespace wayfern
