#pragma once
// The two teardowns the request entries run: a close for a reason, and the handling of a presentation
// coordinator's request to end the activation. The entries keep only whether they failed, and with what.
#include <boost/asio/awaitable.hpp>

#include <expected>

#include "app/companion/activation/companion_activation_close_outcome.hpp"
#include "app/companion/activation/companion_activation_controller_failure.hpp"
#include "app/companion/presentation/coordinator/companion_coordinator_termination.hpp"
#include "app/companion/registry/companion_activation_claim.hpp"

namespace wayfern {

class CompanionActivationTeardown {
 public:
  template <class T>
  using Awaited = boost::asio::awaitable<std::expected<T, CompanionActivationControllerFailure>>;

  virtual ~CompanionActivationTeardown() = default;

  virtual Awaited<CompanionActivationCloseOutcome> close(CompanionActivationID activationID,
                                                        CompanionActivationTerminationReason reason) = 0;
  virtual Awaited<void> handleCoordinatorTermination(CompanionActivationID activationID,
                                                     CompanionCoordinatorTerminationRequest request) = 0;
};

}  // namespace wayfern
