#include "app/companion/successor_activation/companion_runtime_successor_opening.hpp"

namespace wayfern {

std::expected<CompanionActivationRequest, CompanionActivationRequestFactoryFailure>
CompanionRuntimeSuccessorOpening::makeRequest(CompanionActivationTarget target, CompanionActivationID activationID,
                                              ThreadID threadID, CompanionInitialTargetActivationPolicy policy) {
  return factory_.makeRequest(target, activationID, std::optional<ThreadID>(std::move(threadID)), policy);
}

boost::asio::awaitable<std::expected<CompanionActivationClaim, CompanionActivationControllerFailure>>
CompanionRuntimeSuccessorOpening::activate(CompanionActivationRequest request) {
  return controller_->activate(std::move(request));
}

}  // namespace wayfern
