#pragma once
// What the bus keeps of one runtime thread that something in the application cares about: which
// channels consume its traffic, which requests and server requests of it are pending, its
// subscription, its running turn and the leases that keep it in use. A value: copied out of the bus's
// route table, changed, and written back before the next await.
//
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "app/agent_runtime/bus/routes/agent_media_recovery_reservation.hpp"
#include "app/agent_runtime/bus/routes/agent_runtime_thread_turn_state.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_thread_subscription_state.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_thread_unsubscribe_failure.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_pending_server_request.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

struct AgentRuntimeThreadRouteState {
  // The fresh route of a thread: nothing held, `notEstablished`, revision 0.
  explicit AgentRuntimeThreadRouteState(ThreadID thread) : threadID(std::move(thread)) {}

  ThreadID threadID;
  std::unordered_set<AgentRuntimeDeliveryChannelID> deliveryChannelIDs;
  std::unordered_set<VadedRequestOriginID> pendingCommandOriginIDs;
  std::unordered_map<VadedRequestID, AgentRuntimePendingServerRequest> pendingServerRequests;
  AgentRuntimeThreadSubscriptionState subscriptionState = AgentRuntimeThreadSubscriptionState::notEstablished();
  std::int64_t adoptionLeaseCount = 0;
  // The thread's turns: the active one, the pending start, the requests on their way, the revision.
  AgentRuntimeThreadTurnState turn;
  std::optional<AgentMediaRecoveryReservation> mediaRecovery;
  std::optional<AgentMediaCompactCleanup> lateCompactCleanup;
  // The turn of the latest recovery continuation: its own media rejection starts no second recovery.
  std::optional<AgentTurnID> mediaContinuationTurnID;
  std::optional<AgentRuntimeThreadUnsubscribeFailure> unsubscribeFailure;

  // A route nobody holds: no channel, pending work, lease, pending turn, incoming turn request, media
  // recovery or late compact cleanup. The active turn, the last completion, the vision selection, the
  // error service and the revision do not keep a route alive.
  bool isReleasable() const;
  // A route the table does not store: reading a missing entry gives the same fresh route.
  bool isDroppable() const;

  friend bool operator==(const AgentRuntimeThreadRouteState&, const AgentRuntimeThreadRouteState&) = default;
};

}  // namespace wayfern
