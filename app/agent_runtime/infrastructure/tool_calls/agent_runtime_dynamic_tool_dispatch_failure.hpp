#pragma once
// Why the dispatcher produced no response for a call, and the dispatcher's outcome for one call.
#include <expected>
#include <string_view>

#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_response.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(AgentRuntimeDynamicToolDispatchFailure,
  unavailable,      // no provider takes the call
  internalFailure   // the owning provider produced no answer
);

// "unavailable" or "internalFailure", the failure sent in the error reply's data.
std::string_view diagnosticCode(AgentRuntimeDynamicToolDispatchFailure failure);

// What a dispatcher answers for one call; dispatching itself never throws.
using AgentRuntimeDynamicToolOutcome =
    std::expected<AgentRuntimeDynamicToolResponse, AgentRuntimeDynamicToolDispatchFailure>;

}  // namespace wayfern
