#include <algorithm>
#include <memory>
#include <utility>

#include "app/companion/activation/companion_activation_controller.hpp"

namespace wayfern {

void CompanionActivationController::wireCoordinator(const Host& host) {
  // Weakly: the controller holds the hosts, each host its coordinator, and the coordinator these handlers.
  const std::weak_ptr<CompanionActivationController> weak = weak_from_this();
  const auto& coordinator = host->coordinator();
  coordinator->setCloseRequestHandler([weak](const CompanionActivationID& activationID) {
    if (auto controller = weak.lock()) controller->requestClose(activationID);
  });
  coordinator->setTerminationRequestHandler(
      [weak](CompanionActivationID activationID, CompanionCoordinatorTerminationRequest request) {
        return handOverTerminationRequest(weak, activationID, request);
      });
}

boost::asio::awaitable<void> CompanionActivationController::handOverTerminationRequest(
    std::weak_ptr<CompanionActivationController> weak, CompanionActivationID activationID,
    CompanionCoordinatorTerminationRequest request) {
  auto controller = weak.lock();
  if (!controller) co_return;
  // The coordinator asks from a task of its own, which the host's stop for termination tears down: the
  // handling runs in a task of the controller, and the coordinator waits for its end.
  co_await controller->keepTask(runTerminationRequest(weak, activationID, request)).join();
}

void CompanionActivationController::requestClose(const CompanionActivationID& activationID) {
  if (applicationShutdownIsInProgress_) return;
  inFlight_.begin(activationID);
  keepTask(runCloseRequest(weak_from_this(), activationID));
}

foundation::OwnedTask<void>& CompanionActivationController::keepTask(boost::asio::awaitable<void> body) {
  std::erase_if(requestTasks_, [](const foundation::OwnedTask<void>& task) { return task.finished(); });
  return requestTasks_.emplace_back(mainExecutor_, std::move(body));
}

boost::asio::awaitable<void> CompanionActivationController::runCloseRequest(
    std::weak_ptr<CompanionActivationController> weak, CompanionActivationID activationID) {
  // Held for the close: a close that began is finished, and ends the operation it counted.
  auto controller = weak.lock();
  if (!controller) co_return;
  co_await controller->entries_.handleCloseRequest(activationID);
}

boost::asio::awaitable<void> CompanionActivationController::runTerminationRequest(
    std::weak_ptr<CompanionActivationController> weak, CompanionActivationID activationID,
    CompanionCoordinatorTerminationRequest request) {
  auto controller = weak.lock();
  if (!controller) co_return;
  co_await controller->entries_.handleTerminationRequest(activationID, request);
}

}  // namespace wayfern
