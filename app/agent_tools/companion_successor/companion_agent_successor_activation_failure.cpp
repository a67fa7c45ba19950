#include "app/agent_tools/companion_successor/companion_agent_successor_activation_failure.hpp"

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

CompanionAgentSuccessorActivationFailure CompanionAgentSuccessorActivationFailure::successorWindowUnavailable(
    std::uint32_t windowID) {
  return {.kind = Case::successorWindowUnavailable, .windowID = windowID, .liveness = std::nullopt};
}

CompanionAgentSuccessorActivationFailure CompanionAgentSuccessorActivationFailure::predecessorLiveness(
    ComputerTargetWindowLivenessFailure failure) {
  return {.kind = Case::predecessorLiveness, .windowID = 0, .liveness = std::move(failure)};
}

CompanionAgentSuccessorActivationFailure CompanionAgentSuccessorActivationFailure::of(Case kind) {
  if (kind == Case::successorWindowUnavailable || kind == Case::predecessorLiveness) {
    foundation::contractViolation("a successor activation failure of case " + std::string(foundation::caseName(kind)) +
                                  " needs its payload");
  }
  return {.kind = kind, .windowID = 0, .liveness = std::nullopt};
}

std::string_view CompanionAgentSuccessorActivationFailure::errorCode() const {
  switch (kind) {
    case Case::successorWindowQueryFailed: return "successorWindowQueryFailed";
    case Case::successorWindowUnavailable: return "successorWindowUnavailable";
    case Case::registry: return "successorActivationRegistryFailure";
    case Case::existingActivationNotActive: return "successorActivationNotActive";
    case Case::destinationBoundToOtherThread: return "successorBoundToOtherThread";
    case Case::recoveryDescriptor: return "successorRecoveryEvidenceUnavailable";
    case Case::bindingStore: return "successorBindingStoreFailure";
    case Case::predecessorBindingMissing: return "predecessorBindingMissing";
    case Case::predecessorLiveness: return liveness ? liveness->code() : "targetLivenessQueryUnavailable";
    case Case::predecessorWindowStillExists: return "predecessorWindowStillExists";
    case Case::requestFactory: return "successorConversationCompositionFailure";
    case Case::activation: return "successorActivationFailure";
    case Case::successorBindingRollback: return "successorBindingRollbackFailure";
  }
  return "successorActivationFailure";
}

foundation::Json CompanionAgentSuccessorActivationFailure::code() const {
  if (kind == Case::predecessorLiveness && liveness) return liveness->jsonValue();
  foundation::JsonObject object{{"error", errorCode()}};
  if (kind == Case::successorWindowUnavailable) object.emplace("windowId", windowID);
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
