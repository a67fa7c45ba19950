// Which companion window a turn came from, asked of the running runtime's routes and provenance ledger
// (resolveBrowserTurnSource) for browser programs.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"
#include "app/agent_runtime/bus/browser/agent_browser_turn_source_resolution.hpp"

namespace wayfern {

boost::asio::awaitable<AgentBrowserTurnSourceResolution> AgentRuntimeBus::resolveTurnSource(
    AgentRuntimeGeneration generation, std::optional<ThreadID> threadID, std::optional<AgentTurnID> turnID) {
  // Spawned work must give a default-constructible value; a resolution has no default.
  auto body = [self = shared_from_this(), generation = std::move(generation), threadID = std::move(threadID),
               turnID = std::move(turnID)]() -> boost::asio::awaitable<std::optional<AgentBrowserTurnSourceResolution>> {
    co_return self->core_->resolveTurnSource(generation, threadID, turnID);
  };
  auto resolution = co_await onStrand(std::move(body));
  co_return std::move(*resolution);
}

AgentBrowserTurnSourceResolution AgentRuntimeBusCore::resolveTurnSource(const AgentRuntimeGeneration& generation,
                                                                        const std::optional<ThreadID>& threadID,
                                                                        const std::optional<AgentTurnID>& turnID) const {
  // The launch first: a question about another one is answered so whatever texts it carries.
  if (launch_.generation() != generation || launch_.isStopping()) {
    return AgentBrowserTurnSourceResolution::unavailable("runtimeGenerationMismatch");
  }
  if (!threadID || !turnID) return AgentBrowserTurnSourceResolution::unavailable("invalidThreadOrTurnIdentity");
  return resolveBrowserTurnSource(routes_, records_.provenanceLedger(), generation, *threadID, *turnID);
}

}  // namespace wayfern
