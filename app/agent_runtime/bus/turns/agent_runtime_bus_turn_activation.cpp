// Turn activation: a started turn becomes its thread route's active turn, holds the route in use
// until it completes and fixes the vision route its tools work with.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

AgentRuntimeBus::TurnActivation AgentRuntimeBus::markTurnActive(const ThreadID& threadID, const AgentTurnID& turnID) {
  requireOwnStrand();
  auto route = threadRoutes_.route(threadID);
  route.activeTurnDeliveryLease = true;
  // A repeated start keeps the selection of the first one and any pending turn start.
  const bool isNewTurn = route.activeTurnID != turnID;
  if (isNewTurn) {
    // The turn start that waited for this turn is over: its selection is the turn's.
    route.activeVisionServiceSelection =
        route.pendingTurnContext ? route.pendingTurnContext->visionServiceSelection : visionServiceSelection_;
    route.pendingTurnContext.reset();
  }
  route.activeTurnID = turnID;
  threadRoutes_.commit(route);
  return {std::move(route), isNewTurn};
}

}  // namespace wayfern
