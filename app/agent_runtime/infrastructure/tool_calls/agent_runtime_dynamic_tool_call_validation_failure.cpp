#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call_validation_failure.hpp"

#include "app/agent_runtime/infrastructure/turns/agent_turn_id_validation_failure_text.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

using ToolCallFailure = AgentRuntimeDynamicToolCallValidationFailure;

ToolCallFailure ToolCallFailure::missingField(std::string name) { return {Case::missingField, Field{std::move(name)}}; }
ToolCallFailure ToolCallFailure::invalidFieldType(std::string name) {
  return {Case::invalidFieldType, Field{std::move(name)}};
}
ToolCallFailure ToolCallFailure::invalidTurnIdentifier(AgentTurnIDValidationFailure failure) {
  return {Case::invalidTurnIdentifier, failure};
}
ToolCallFailure ToolCallFailure::turnNotActive(std::optional<AgentTurnID> expected, AgentTurnID actual) {
  return {Case::turnNotActive, TurnMismatch{std::move(expected), std::move(actual)}};
}
ToolCallFailure ToolCallFailure::duplicateRequestID(VadedRequestID requestID) {
  return {Case::duplicateRequestID, std::move(requestID)};
}
ToolCallFailure ToolCallFailure::expectedParamsObject() { return {Case::expectedParamsObject, std::monostate{}}; }
ToolCallFailure ToolCallFailure::invalidThreadIdentifier(ThreadIDValidationFailure failure) {
  return {Case::invalidThreadIdentifier, failure};
}
ToolCallFailure ToolCallFailure::runtimeGenerationUnavailable() {
  return {Case::runtimeGenerationUnavailable, std::monostate{}};
}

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
