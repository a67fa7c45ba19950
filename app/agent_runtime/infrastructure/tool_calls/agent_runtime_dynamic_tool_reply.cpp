#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_reply.hpp"

namespace wayfern {
namespace {

VadedJSONValue failureData(std::string_view code) { return VadedJSONObject{{"failure", code}}; }

}  // namespace

using Reply = AgentRuntimeDynamicToolReply;

Reply Reply::invalidCall(const AgentRuntimeDynamicToolCallValidationFailure& failure) {
  return Reply(Error{kInvalidParamsCode, "Invalid dynamic tool call", failureData(failure.diagnosticCode())});
}

Reply Reply::unavailable() {
  return Reply(Error{kMethodNotFoundCode, "Dynamic tool unavailable",
                     failureData(diagnosticCode(AgentRuntimeDynamicToolDispatchFailure::unavailable))});
}

Reply Reply::forOutcome(const AgentRuntimeDynamicToolOutcome& outcome) {
  if (outcome) return Reply(Result{outcome->jsonValue()});
  switch (outcome.error()) {
    case AgentRuntimeDynamicToolDispatchFailure::unavailable: return unavailable();
    case AgentRuntimeDynamicToolDispatchFailure::internalFailure: break;
  }
  return Reply(Error{kInternalErrorCode, "Dynamic tool execution failed",
                     failureData(diagnosticCode(AgentRuntimeDynamicToolDispatchFailure::internalFailure))});
}

}  // namespace wayfern
