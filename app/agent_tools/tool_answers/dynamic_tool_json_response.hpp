#pragma once
// The answer of the tools that reply with one JSON object (image generation, wait, companion
// successor): one text item holding the object's compact JSON text.
#include <optional>

#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_dispatch_failure.hpp"
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_response.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// None when the value cannot be written as JSON text (a number that is not finite).
std::optional<AgentRuntimeDynamicToolResponse> dynamicToolJSONResponse(const VadedJSONValue& value, bool success);
// The same as a dispatcher's outcome: a JSON answer that cannot be written is no answer at all
// (`internalFailure`).
AgentRuntimeDynamicToolOutcome dynamicToolJSONOutcome(const VadedJSONValue& value, bool success);

}  // namespace wayfern
