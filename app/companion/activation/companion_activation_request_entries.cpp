#include "app/companion/activation/companion_activation_request_entries.hpp"

namespace wayfern {

boost::asio::awaitable<void> CompanionActivationRequestEntries::handleCloseRequest(CompanionActivationID activationID) {
  // co_await-temporary: trivial
  const auto closed = co_await teardown_.close(activationID, CompanionActivationTerminationReason::userClosed{});
  // What the close did to the target's geometry is not kept.
  keepOutcome(Property::panelCloseFailures, panelCloseFailures_, activationID,
              closed ? std::nullopt : std::optional(closed.error()));
  inFlight_.end(activationID);
}

boost::asio::awaitable<void> CompanionActivationRequestEntries::handleTerminationRequest(
    CompanionActivationID activationID, CompanionCoordinatorTerminationRequest request) {
  inFlight_.begin(activationID);
  const auto handled = co_await teardown_.handleCoordinatorTermination(activationID, request);
  keepOutcome(Property::lifecycleFailures, lifecycleFailures_, activationID,
              handled ? std::nullopt : std::optional(handled.error()));
  inFlight_.end(activationID);
}

void CompanionActivationRequestEntries::keepOutcome(Property property, FailureMap& map,
                                                    const CompanionActivationID& activationID,
                                                    const std::optional<CompanionActivationControllerFailure>& failure) {
  if (!failure) {
    if (map.erase(activationID) == 0) return;
  } else {
    map.insert_or_assign(activationID, *failure);
  }
  observers_.notify(property);
}

}  // namespace wayfern
