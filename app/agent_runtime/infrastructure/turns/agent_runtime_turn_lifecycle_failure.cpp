#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_failure.hpp"

#include "app/agent_runtime/infrastructure/turns/agent_turn_id_validation_failure_text.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

using LifecycleFailure = AgentRuntimeTurnLifecycleFailure;

FOUNDATION_DEFINE_FAILURE_CASES(AgentRuntimeTurnLifecycleFailure, AGENT_RUNTIME_TURN_LIFECYCLE_FAILURE_CASES);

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
