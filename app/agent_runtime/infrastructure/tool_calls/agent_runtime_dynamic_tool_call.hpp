#pragma once
// One call of a dynamic tool by the agent, validated from the params of an "item/tool/call" server
// request against the runtime bus's state at the moment it arrives.
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call_identity.hpp"
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call_validation_failure.hpp"
#include "app/computer_use/tool_values/computer_vision_service_selection.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// What a call reads of its thread's route on the bus.
struct AgentRuntimeDynamicToolCallRoute {
  std::optional<AgentTurnID> activeTurnID;
  std::optional<ComputerVisionServiceSelection> activeVisionServiceSelection;
};

// The route of a thread, or none when the bus has no route for it.
using AgentRuntimeDynamicToolCallRouteLookup =
    std::function<std::optional<AgentRuntimeDynamicToolCallRoute>(const ThreadID&)>;

struct AgentRuntimeDynamicToolCall {
  AgentRuntimeDynamicToolCallIdentity identity;
  std::optional<std::string> toolNamespace;  // the params' "namespace"; absent or null gives none
  std::string tool;
  VadedJSONValue arguments;  // any JSON value, null included, passed on unchanged
  std::optional<ComputerVisionServiceSelection> visionServiceSelection;

  // Checks, in order, the params' shape, the current generation, "threadId", "turnId", that the turn
  // is the thread's active one, then "arguments", "callId", "namespace" and "tool"; the first failing
  // check decides. The route is looked up only once thread and turn are valid. Changes nothing.
  static std::expected<AgentRuntimeDynamicToolCall, AgentRuntimeDynamicToolCallValidationFailure> initFromParams(
      const VadedRequestID& requestID, const std::optional<VadedJSONValue>& params,
      const std::optional<AgentRuntimeGeneration>& runtimeGeneration,
      const AgentRuntimeDynamicToolCallRouteLookup& threadRoute);

  friend bool operator==(const AgentRuntimeDynamicToolCall&, const AgentRuntimeDynamicToolCall&) = default;
};

}  // namespace wayfern
