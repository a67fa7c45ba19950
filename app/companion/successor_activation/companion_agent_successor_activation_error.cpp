#include "app/companion/successor_activation/companion_agent_successor_activation_error.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionAgentSuccessorPostBindingFailure,
                                COMPANION_AGENT_SUCCESSOR_POST_BINDING_FAILURE_CASES);
FOUNDATION_DEFINE_FAILURE_CASES(CompanionAgentSuccessorActivationError, COMPANION_AGENT_SUCCESSOR_ACTIVATION_ERROR_CASES);

CompanionAgentSuccessorActivationError CompanionAgentSuccessorActivationError::of(
    CompanionAgentSuccessorPostBindingFailure failure) {
  if (const auto* factory = std::get_if<CompanionActivationRequestFactoryFailure>(&failure.payload())) {
    return requestFactory(*factory);
  }
  return activation(std::get<CompanionActivationControllerFailure>(failure.payload()));
}

}  // namespace wayfern
