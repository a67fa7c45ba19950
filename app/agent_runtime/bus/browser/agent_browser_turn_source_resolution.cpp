#include "app/agent_runtime/bus/browser/agent_browser_turn_source_resolution.hpp"

#include <string>
#include <utility>

namespace wayfern {

AgentBrowserTurnSourceResolution resolveBrowserTurnSource(const AgentRuntimeThreadRoutes& routes,
                                                          const AgentRuntimeTurnSubmissionProvenanceLedger& ledger,
                                                          const AgentRuntimeGeneration& generation,
                                                          const ThreadID& threadID, const AgentTurnID& turnID) {
  using Resolution = AgentBrowserTurnSourceResolution;
  const auto route = routes.find(threadID);
  if (route == nullptr || route->turn.activeTurnID != turnID || !route->turn.activeTurnDeliveryLease) {
    return Resolution::unavailable("turnNotActive");
  }
  const auto resolution = ledger.resolution({generation, threadID, turnID});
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
