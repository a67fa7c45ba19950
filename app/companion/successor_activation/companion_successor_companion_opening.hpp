#pragma once
// How the successor coordinator opens the companion once the successor binding exists: the request
// factory's request, then the activation controller's activation. The companion runtime adapts its
// factory and controller to it; nothing else is asked of them.
#include <boost/asio/awaitable.hpp>

#include <expected>

#include "app/companion/activation/companion_activation_controller_failure.hpp"
#include "app/companion/activation/companion_activation_request.hpp"
#include "app/companion/activation_requests/companion_activation_request_factory_failure.hpp"
#include "app/companion/registry/companion_activation_claim.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

class CompanionSuccessorCompanionOpening {
 public:
  virtual ~CompanionSuccessorCompanionOpening() = default;

  // Main thread.
  virtual std::expected<CompanionActivationRequest, CompanionActivationRequestFactoryFailure> makeRequest(
      CompanionActivationTarget target, CompanionActivationID activationID, ThreadID threadID,
      CompanionInitialTargetActivationPolicy policy) = 0;
  // The claim committed active, or why not once everything the activation began is undone.
  virtual boost::asio::awaitable<std::expected<CompanionActivationClaim, CompanionActivationControllerFailure>>
  activate(CompanionActivationRequest request) = 0;
};

}  // namespace wayfern
