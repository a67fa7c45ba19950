#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_evidence.hpp"

namespace wayfern {

using LifecycleEvidence = AgentRuntimeTurnLifecycleEvidence;

LifecycleEvidence LifecycleEvidence::generationAvailable(AgentRuntimeGeneration generation) {
  return {Case::generationAvailable, generation};
}
LifecycleEvidence LifecycleEvidence::generationUnavailable(std::optional<AgentRuntimeGeneration> ended) {
  return {Case::generationUnavailable, ended};
}
LifecycleEvidence LifecycleEvidence::deliveryLag(std::optional<AgentRuntimeGeneration> current) {
  return {Case::deliveryLag, current};
}
LifecycleEvidence LifecycleEvidence::turnStarted(TurnStarted started) {
  return {Case::turnStarted, std::move(started)};
}
LifecycleEvidence LifecycleEvidence::turnCompleted(AgentRuntimeTurnCompletion completion) {
  return {Case::turnCompleted, std::move(completion)};
}

}  // namespace wayfern
