#pragma once
// The successor coordinator's way of opening a companion, over the application's request factory and
// the companion runtime's activation controller; the runtime's composition builds it with them.
#include <memory>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/companion/activation_requests/companion_activation_request_factory.hpp"
#include "app/companion/successor_activation/companion_successor_companion_opening.hpp"

namespace wayfern {

class CompanionRuntimeSuccessorOpening final : public CompanionSuccessorCompanionOpening {
 public:
  // The factory outlives it; the controller is the runtime's.
  CompanionRuntimeSuccessorOpening(const CompanionActivationRequestFactory& factory,
                                   std::shared_ptr<CompanionActivationController> controller)
      : factory_(factory), controller_(std::move(controller)) {}

  // A request for the thread's page.
  std::expected<CompanionActivationRequest, CompanionActivationRequestFactoryFailure> makeRequest(
      CompanionActivationTarget target, CompanionActivationID activationID, ThreadID threadID,
      CompanionInitialTargetActivationPolicy policy) override;
  boost::asio::awaitable<std::expected<CompanionActivationClaim, CompanionActivationControllerFailure>> activate(
      CompanionActivationRequest request) override;

 private:
  const CompanionActivationRequestFactory& factory_;
  std::shared_ptr<CompanionActivationController> controller_;
};

}  // namespace wayfern
