#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_evidence.hpp"

namespace wayfern {

using Evidence = AgentRuntimeTurnLifecycleEvidence;

Evidence Evidence::generationAvailable(AgentRuntimeGeneration generation) {
  return {Case::generationAvailable, generation};
}
Evidence Evidence::generationUnavailable(std::optional<AgentRuntimeGeneration> ended) {
  return {Case::generationUnavailable, ended};
}
Evidence Evidence::deliveryLag(std::optional<AgentRuntimeGeneration> current) { return {Case::deliveryLag, current}; }
Evidence Evidence::turnStarted(TurnStarted started) { return {Case::turnStarted, std::move(started)}; }
Evidence Evidence::turnCompleted(AgentRuntimeTurnCompletion completion) {
  return {Case::turnCompleted, std::move(completion)};
}

}  // namespace wayfern
