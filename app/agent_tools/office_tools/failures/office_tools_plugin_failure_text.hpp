#pragma once
// The text form of an extensions failure that ended an office tools run, in the failure's `detailText`
// and its "details": the case and its payload's values, a runtime bus failure with the values of its own
// case (method, code, message, limits, whether the request may have run), so that the agent and the
// settings page read what the runtime answered rather than only that it failed.
#include <string>

#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"

namespace wayfern {

// "Wayfern.AgentExtensionSettingsFailure.<case>(<payload>)".
std::string officeToolsPluginFailureRendering(const AgentExtensionSettingsFailure& failure);

// "<code>: " and the rendering above.
std::string officeToolsPluginFailureText(const AgentExtensionSettingsFailure& failure);

}  // namespace wayfern
