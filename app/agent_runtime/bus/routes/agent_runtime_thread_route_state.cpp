#include "app/agent_runtime/bus/routes/agent_runtime_thread_route_state.hpp"

namespace wayfern {

bool AgentRuntimeThreadRouteState::isReleasable() const {
  return deliveryChannelIDs.empty() && pendingCommandOriginIDs.empty() && pendingServerRequests.empty() &&
         adoptionLeaseCount <= 0 && !turn.activeTurnDeliveryLease && !turn.pendingTurnContext &&
         turn.incomingTurnRequests <= 0 && !mediaRecovery && !lateCompactCleanup;
}

bool AgentRuntimeThreadRouteState::isDroppable() const {
  return subscriptionState.kind() == AgentRuntimeThreadSubscriptionState::Case::notEstablished && isReleasable() &&
         !unsubscribeFailure;
}

}  // namespace wayfern
