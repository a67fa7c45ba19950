#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_failure.hpp"

#include "app/agent_runtime/infrastructure/turns/agent_turn_id_validation_failure_text.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

using LifecycleFailure = AgentRuntimeTurnLifecycleFailure;

LifecycleFailure LifecycleFailure::threadMismatch(ThreadID expected, ThreadID actual) {
  return {Case::threadMismatch, ThreadMismatch{std::move(expected), std::move(actual)}};
}
LifecycleFailure LifecycleFailure::invalidTurnID(AgentTurnIDValidationFailure failure) {
  return {Case::invalidTurnID, failure};
}
LifecycleFailure LifecycleFailure::startedTurnNotInProgress(std::string status) {
  return {Case::startedTurnNotInProgress, Status{std::move(status)}};
}
LifecycleFailure LifecycleFailure::completedTurnNotTerminal(std::string status) {
  return {Case::completedTurnNotTerminal, Status{std::move(status)}};
}
LifecycleFailure LifecycleFailure::completedTurnMismatch(AgentTurnID expected, AgentTurnID actual) {
  return {Case::completedTurnMismatch, TurnMismatch{std::move(expected), std::move(actual)}};
}
LifecycleFailure LifecycleFailure::lifecycleRevisionExhausted(ThreadID thread) {
  return {Case::lifecycleRevisionExhausted, std::move(thread)};
}
LifecycleFailure LifecycleFailure::runtimeGenerationUnavailable() {
  return {Case::runtimeGenerationUnavailable, std::monostate{}};
}
LifecycleFailure LifecycleFailure::expectedParamsObject() { return {Case::expectedParamsObject, std::monostate{}}; }
LifecycleFailure LifecycleFailure::missingTurn() { return {Case::missingTurn, std::monostate{}}; }

std::string_view LifecycleFailure::code() const {
  return foundation::caseName(kind_);
}

std::string LifecycleFailure::plainText() const {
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

std::string LifecycleFailure::qualifiedText() const {
  return foundation::qualifiedText("AgentRuntimeTurnLifecycleFailure", plainText());
}

}  // namespace wayfern
