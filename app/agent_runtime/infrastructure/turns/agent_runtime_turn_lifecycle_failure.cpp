#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_failure.hpp"

#include "app/agent_runtime/infrastructure/turns/agent_turn_id_validation_failure_text.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

using Failure = AgentRuntimeTurnLifecycleFailure;

Failure Failure::threadMismatch(ThreadID expected, ThreadID actual) {
  return {Case::threadMismatch, ThreadMismatch{std::move(expected), std::move(actual)}};
}
Failure Failure::invalidTurnID(AgentTurnIDValidationFailure failure) { return {Case::invalidTurnID, failure}; }
Failure Failure::startedTurnNotInProgress(std::string status) {
  return {Case::startedTurnNotInProgress, Status{std::move(status)}};
}
Failure Failure::completedTurnNotTerminal(std::string status) {
  return {Case::completedTurnNotTerminal, Status{std::move(status)}};
}
Failure Failure::completedTurnMismatch(AgentTurnID expected, AgentTurnID actual) {
  return {Case::completedTurnMismatch, TurnMismatch{std::move(expected), std::move(actual)}};
}
Failure Failure::lifecycleRevisionExhausted(ThreadID thread) {
  return {Case::lifecycleRevisionExhausted, std::move(thread)};
}
Failure Failure::runtimeGenerationUnavailable() { return {Case::runtimeGenerationUnavailable, std::monostate{}}; }
Failure Failure::expectedParamsObject() { return {Case::expectedParamsObject, std::monostate{}}; }
Failure Failure::missingTurn() { return {Case::missingTurn, std::monostate{}}; }

std::string_view Failure::code() const {
  return foundation::caseName(kind_);
}

std::string Failure::plainText() const {
  foundation::FailureText text(code());
  if (const auto* threads = std::get_if<ThreadMismatch>(&payload_)) {
    text.text("expected", threads->expected.rawValue()).text("actual", threads->actual.rawValue());
  }
  if (const auto* turn = std::get_if<AgentTurnIDValidationFailure>(&payload_)) {
    text.raw("", agentTurnIDValidationFailureText(*turn));
  }
  if (const auto* status = std::get_if<Status>(&payload_)) text.text("status", status->status);
  if (const auto* turns = std::get_if<TurnMismatch>(&payload_)) {
    text.text("expected", turns->expected.rawValue()).text("actual", turns->actual.rawValue());
  }
  if (const auto* thread = std::get_if<ThreadID>(&payload_)) text.text("thread", thread->rawValue());
  return text.plain();
}

std::string Failure::qualifiedText() const {
  return foundation::qualifiedText("AgentRuntimeTurnLifecycleFailure", plainText());
}

}  // namespace wayfern
