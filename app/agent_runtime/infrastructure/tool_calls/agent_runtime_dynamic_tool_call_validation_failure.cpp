#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call_validation_failure.hpp"

#include "app/agent_runtime/infrastructure/turns/agent_turn_id_validation_failure_text.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

using ToolCallFailure = AgentRuntimeDynamicToolCallValidationFailure;

FOUNDATION_DEFINE_FAILURE_CASES(AgentRuntimeDynamicToolCallValidationFailure,
                                AGENT_RUNTIME_DYNAMIC_TOOL_CALL_VALIDATION_FAILURE_CASES);

std::string_view ToolCallFailure::diagnosticCode() const {
  return foundation::caseName(kind_);
}

std::string ToolCallFailure::plainText() const {
  foundation::FailureText text(diagnosticCode());
  if (const auto* field = std::get_if<Field>(&payload_)) text.text("name", field->name);
  if (const auto* turn = std::get_if<AgentTurnIDValidationFailure>(&payload_)) {
    text.raw("", agentTurnIDValidationFailureText(*turn));
  }
  if (const auto* mismatch = std::get_if<TurnMismatch>(&payload_)) {
    if (mismatch->expected) {
      text.text("expected", mismatch->expected->rawValue());
    } else {
      text.raw("expected", "nil");
    }
    text.text("actual", mismatch->actual.rawValue());
  }
  if (const auto* requestID = std::get_if<VadedRequestID>(&payload_)) text.raw("", requestID->qualifiedText());
  if (const auto* thread = std::get_if<ThreadIDValidationFailure>(&payload_)) {
    text.raw("", threadIDValidationFailureText(*thread));
  }
  return text.plain();
}

std::string ToolCallFailure::qualifiedText() const {
  return foundation::qualifiedText("AgentRuntimeDynamicToolCallValidationFailure", plainText());
}

}  // namespace wayfern
