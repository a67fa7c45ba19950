#include <algorithm>
#include <memory>
#include <utility>

#include "app/companion/activation/companion_activation_controller.hpp"

namespace wayfern {
namespace {

using WeakController = std::weak_ptr<CompanionActivationController>;

boost::asio::awaitable<void> runCloseRequest(WeakController weak, CompanionActivationID activationID) {
  // Held for the close: a close that began is finished, and ends the operation it counted.
  auto controller = weak.lock();
  if (!controller) co_return;
  co_await controller->requestEntries().handleCloseRequest(activationID);
}

boost::asio::awaitable<void> runTerminationRequest(WeakController weak, CompanionActivationID activationID,
                                                   CompanionCoordinatorTerminationRequest request) {
  auto controller = weak.lock();
  if (!controller) co_return;
  co_await controller->requestEntries().handleTerminationRequest(activationID, request);
}

}  // namespace

void CompanionActivationController::wireCoordinator(const Host& host) {
  // Weakly: the controller holds the hosts, each host its coordinator, and the coordinator these handlers.
  const WeakController weak = weak_from_this();
  const auto& coordinator = host->coordinator();
  coordinator->setCloseRequestHandler([weak](const CompanionActivationID& activationID) {
    if (auto controller = weak.lock()) controller->requestClose(activationID);
  });
  coordinator->setTerminationRequestHandler(
      [weak](CompanionActivationID activationID, CompanionCoordinatorTerminationRequest request) {
        return runTerminationRequest(weak, activationID, request);
      });
}

void CompanionActivationController::requestClose(const CompanionActivationID& activationID) {
  if (applicationShutdownIsInProgress_) return;
  inFlight_.begin(activationID);
  std::erase_if(closeRequestTasks_, [](const foundation::OwnedTask<void>& task) { return task.finished(); });
  closeRequestTasks_.emplace_back(mainExecutor_, runCloseRequest(weak_from_this(), activationID));
}

}  // namespace wayfern
