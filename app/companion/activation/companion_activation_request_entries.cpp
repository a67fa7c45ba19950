#include "app/companion/activation/companion_activation_request_entries.hpp"

namespace wayfern {

boost::asio::awaitable<void> CompanionActivationRequestEntries::handleCloseRequest(CompanionActivationID activationID) {
  const auto outcome =
      co_await teardown_.close(activationID, CompanionActivationTerminationReason::userClosed{});
  keepOutcome(Property::panelCloseFailures, panelCloseFailures_, activationID, outcome);
  controller_.endInFlightOperation(activationID);
}

boost::asio::awaitable<void> CompanionActivationRequestEntries::handleTerminationRequest(
    CompanionActivationID activationID, CompanionCoordinatorTerminationRequest request) {
  controller_.beginInFlightOperation(activationID);
  const auto outcome = co_await teardown_.handleCoordinatorTermination(activationID, request);
  keepOutcome(Property::lifecycleFailures, lifecycleFailures_, activationID, outcome);
  controller_.endInFlightOperation(activationID);
}

void CompanionActivationRequestEntries::keepOutcome(
    Property property, FailureMap& map, const CompanionActivationID& activationID,
    const std::expected<void, CompanionActivationControllerFailure>& outcome) {
  if (outcome) {
    if (map.erase(activationID) == 0) return;
  } else {
    map.insert_or_assign(activationID, outcome.error());
  }
  observers_.notify(property);
}

}  // namespace wayfern
