// The least of the turn lifecycle that routing needs: "turn/started" makes the turn the thread's
// active one, so its tool calls and steers are accepted, and ends the turn start waiting for it;
// "turn/completed" ends it, takes back its tool calls, tells the tool providers the turn is over and
// gives the thread back once nothing else uses it. A notification that does not fit is left
// unapplied (it still reaches the thread's channels).
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_params.hpp"

namespace wayfern {

boost::asio::awaitable<void> AgentRuntimeBus::handleTurnLifecycleNotification(
    const std::string& method, const std::optional<VadedJSONValue>& params, const std::optional<ThreadID>& threadID) {
  requireOwnStrand();
  const auto turn = turnLifecycleParams(params, threadID, runtimeGeneration_);
  if (!turn) co_return;
  auto route = threadRoute(*threadID);
  if (method == "turn/started") {
    // The running turn holds the thread until it completes.
    route.activeTurnDeliveryLease = true;
    if (route.activeTurnID != turn->turnID) {
      // The turn start that was waiting for this turn is over; the next one may be sent.
      route.activeVisionServiceSelection =
          route.pendingTurnContext ? route.pendingTurnContext->visionServiceSelection : std::nullopt;
      route.pendingTurnContext.reset();
      route.activeTurnID = turn->turnID;
    }
    commitThreadRoute(std::move(route));
    unsubscribeThreadIfUnusedNow(*threadID);
    co_return;
  }
  const auto status = agentRuntimeTurnTerminalStatusFromWire(turn->status);
  if (!status) co_return;
  // The completion of another turn than the running one leaves the running one alone.
  if (!route.activeTurnID || route.activeTurnID == turn->turnID) {
    route.activeTurnID.reset();
    route.activeTurnDeliveryLease = false;
    route.activeVisionServiceSelection.reset();
  }
  ++route.turnLifecycleRevision;
  route.lastTurnCompletion =
      AgentRuntimeTurnCompletion{*runtimeGeneration_, *threadID, turn->turnID, *status, route.turnLifecycleRevision};
  commitThreadRoute(std::move(route));
  cancelInFlightDynamicToolCalls(*threadID, turn->turnID);
  if (dynamicToolDispatcher_) co_await dynamicToolDispatcher_->releaseTurn(*runtimeGeneration_, *threadID, turn->turnID);
  unsubscribeThreadIfUnusedNow(*threadID);
}

}  // namespace wayfern
