#include "app/agent_runtime/infrastructure/turns/agent_turn_id_validation_failure_text.hpp"

#include <cstdlib>

#include "foundation/text/failure_text.hpp"

namespace wayfern {

std::string agentTurnIDValidationFailureText(const AgentTurnIDValidationFailure& failure) {
  constexpr std::string_view typeName = "AgentTurnIDValidationFailure";
  switch (failure.kind) {
    case AgentTurnIDValidationFailure::Case::byteLimitExceeded:
      return foundation::FailureText("byteLimitExceeded")
          .integer("limit", failure.limit)
          .integer("actual", failure.actual)
          .qualified(typeName);
    case AgentTurnIDValidationFailure::Case::emptyAppServerValue:
      return foundation::FailureText("emptyAppServerValue").qualified(typeName);
    case AgentTurnIDValidationFailure::Case::controlCharacter:
      return foundation::FailureText("controlCharacter").qualified(typeName);
  }
  std::abort();
}

std::string threadIDValidationFailureText(ThreadIDValidationFailure failure) {
  switch (failure) {
    case ThreadIDValidationFailure::emptyAppServerValue: break;
  }
  return foundation::FailureText("emptyAppServerValue").qualified("ThreadIDValidationFailure");
}

}  // namespace wayfern
