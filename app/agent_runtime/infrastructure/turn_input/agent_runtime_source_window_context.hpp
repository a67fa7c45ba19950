#pragma once
// The source window context of a "turn/start": under "additionalContext", the object
// {"corvane_talvo_source_window": {"kind": "application", "value": <window description text>}}.
// The context is the application's own; params that bring one are refused.
#include <expected>
#include <optional>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/turn_input/agent_runtime_source_window_argument.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/computer_use/program_tool/agent_application_description_catalog.hpp"

namespace wayfern {

// The params with the context added when the source window was given, unchanged when it was not.
// Fails with `invalidPayload` of `turnStart`: `expectedObject` for params that are no object,
// `additionalContextMustBeHostOwned` when they hold "additionalContext" (even null), and
// `encodingFailed` when the description text cannot be encoded.
std::expected<VadedJSONValue, AgentRuntimeBusFailure> appendSourceWindowContext(
    VadedJSONValue params, const AgentRuntimeSourceWindowArgument& sourceWindow,
    const std::optional<AgentApplicationDescriptionCatalog>& applicationDescriptions);

}  // namespace wayfern
