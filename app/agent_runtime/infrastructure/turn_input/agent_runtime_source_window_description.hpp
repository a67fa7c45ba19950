#pragma once
// The text that describes a turn's source window to the model: a compact JSON object with sorted
// keys and "/" written as "\/". With a window: {"application", "applicationDescription" (when the
// catalog describes the bundle identifier), "available": true, "bundleIdentifier", "windowId"};
// without one: {"available":false}.
#include <optional>
#include <string>

#include "app/shared_values/agent_turn_source_window.hpp"
#include "app/computer_use/program_tool/agent_application_description_catalog.hpp"

namespace wayfern {

// Nothing when the text cannot be encoded: a name or description that is not valid UTF-8.
std::optional<std::string> sourceWindowDescriptionText(
    const std::optional<AgentTurnSourceWindow>& window,
    const std::optional<AgentApplicationDescriptionCatalog>& applicationDescriptions);

}  // namespace wayfern
