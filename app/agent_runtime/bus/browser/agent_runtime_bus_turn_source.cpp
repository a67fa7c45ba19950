// Which companion window a turn came from, answered from the thread's route and the provenance
// ledger for browser programs of the running runtime.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

boost::asio::awaitable<AgentBrowserTurnSourceResolution> AgentRuntimeBus::resolveTurnSource(
    AgentRuntimeGeneration generation, std::string threadID, std::string turnID) {
  // Spawned work must give a default-constructible value; a resolution has no default.
  auto body = [self = shared_from_this(), generation = std::move(generation), threadID = std::move(threadID),
               turnID = std::move(turnID)]() -> boost::asio::awaitable<std::optional<AgentBrowserTurnSourceResolution>> {
    co_return self->resolveTurnSourceNow(generation, threadID, turnID);
  };
  auto resolution = co_await onStrand(std::move(body));
  co_return std::move(*resolution);
}

AgentBrowserTurnSourceResolution AgentRuntimeBus::resolveTurnSourceNow(const AgentRuntimeGeneration& generation,
                                                                       std::string_view threadText,
                                                                       std::string_view turnText) const {
  using Resolution = AgentBrowserTurnSourceResolution;
  if (runtimeGeneration_ != generation || isStopping_) return Resolution::unavailable("runtimeGenerationMismatch");
  const auto threadID = ThreadID::initValidatingAppServerValue(threadText);
  const auto turnID = AgentTurnID::initValidatingAppServerValue(turnText);
  if (!threadID || !turnID) return Resolution::unavailable("invalidThreadOrTurnIdentity");
  const auto route = threadRoutes_.find(*threadID);
  if (route == nullptr || route->turn.activeTurnID != *turnID || !route->turn.activeTurnDeliveryLease) {
    return Resolution::unavailable("turnNotActive");
  }
  const auto resolution = turnSubmissionProvenanceLedger_.resolution({generation, *threadID, *turnID});
  switch (resolution.kind()) {
    case AgentRuntimeTurnSubmissionResolution::Case::awaitingInitialUserMessage:
      return Resolution::unavailable("awaitingInitialUserMessage");
    case AgentRuntimeTurnSubmissionResolution::Case::awaitingAuthoritativeResponse:
      return Resolution::unavailable("awaitingAuthoritativeResponse");
    case AgentRuntimeTurnSubmissionResolution::Case::unavailable:
      return Resolution::unavailable(std::string(code(*resolution.unavailability())));
    case AgentRuntimeTurnSubmissionResolution::Case::associated:
      break;
  }
  const auto* companion = resolution.provenance()->origin.source.companionSource();
  if (!companion) return Resolution::unavailable("noCompanionSourceForTurn");
  auto source = AgentBrowserTurnSource::fromCompanionSource(*companion);
  if (!source) return Resolution::unavailable("companionSourceUnavailable");
  return Resolution::available(std::move(*source));
}

}  // namespace wayfern
