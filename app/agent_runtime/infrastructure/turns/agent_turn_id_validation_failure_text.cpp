#include "app/agent_runtime/infrastructure/turns/agent_turn_id_validation_failure_text.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

std::string agentTurnIDValidationFailureText(const AgentTurnIDValidationFailure& failure) {
  foundation::FailureText text(failure.kind);
  if (failure.kind == AgentTurnIDValidationFailure::Case::byteLimitExceeded) {
    text.integer("limit", failure.limit).integer("actual", failure.actual);
  }
  return text.qualified("AgentTurnIDValidationFailure");
}

std::string threadIDValidationFailureText(ThreadIDValidationFailure failure) {
  return foundation::FailureText(failure).qualified("ThreadIDValidationFailure");
}

}  // namespace wayfern
