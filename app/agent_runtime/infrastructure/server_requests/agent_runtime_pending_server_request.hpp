#pragma once
// A server request held on its thread's route until it is answered or resolved, with the claim that
// keeps two browser connection setups from answering the same request.
#include <optional>
#include <utility>

#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_identity.hpp"
#include "foundation/concurrency/continuous_clock.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct AgentRuntimePendingServerRequest {
  AgentRuntimeServerRequestIdentity identity;
  // The delivery that carried the request to the conversation.
  AgentRuntimeDelivery delivery;
  // When the bus received the request; reply deadlines of setups without user interaction count from it.
  foundation::ContinuousClock::time_point receivedAt;
  // The one actor that has claimed the request's browser connection setup; none while unclaimed.
  std::optional<foundation::Uuid> browserConnectionSetupClaimID;
  // Whether the one automatic connection attempt was already made for this request.
  bool browserConnectionSetupAutomaticAttempted = false;

  // Received now: unclaimed, no automatic attempt yet.
  static AgentRuntimePendingServerRequest received(AgentRuntimeServerRequestIdentity identity,
                                                   AgentRuntimeDelivery delivery,
                                                   foundation::ContinuousClock::time_point now) {
    return {std::move(identity), std::move(delivery), now, std::nullopt, false};
  }

  // An MCP elicitation delivered with params whose "_meta" says "corvane_talvo_interaction_kind":
  // "browser_setup". Such a request is answered only by the browser connection setup, never by a
  // reply the page chose; it may still fail the setup's validation.
  bool isBrowserConnectionSetupCandidate() const;

  friend bool operator==(const AgentRuntimePendingServerRequest&, const AgentRuntimePendingServerRequest&) = default;
};

}  // namespace wayfern
