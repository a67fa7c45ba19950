#include <utility>

#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"

namespace wayfern {

namespace {

// Tells every waiter that the retirement ended, however it ended (finished, or cancelled with the
// coordinator).
class RetirementEnd {
 public:
  explicit RetirementEnd(std::shared_ptr<foundation::SharedOutcome<bool>> finished) : finished_(std::move(finished)) {}
  RetirementEnd(const RetirementEnd&) = delete;
  RetirementEnd& operator=(const RetirementEnd&) = delete;
  ~RetirementEnd() { finished_->resolve(true); }

 private:
  std::shared_ptr<foundation::SharedOutcome<bool>> finished_;
};

}  // namespace

void CompanionPresentationCoordinator::fail(Failure failure) {
  if (published_.lifecycle == Lifecycle::failed) return;
  setLifecycle(Lifecycle::failed);
  setPresentationState(CompanionPresentationState::failed{std::move(failure)});
  given_.executionGate->revoke(CompanionAttachmentRevocationReason::terminalFailure);
  tearDownObservation();
  auto finished = std::make_shared<foundation::SharedOutcome<bool>>();
  tasks_.failureRetirement.finished = finished;
  tasks_.failureRetirement.task.emplace(spawn(retirePresenterAfterFailure(weak_from_this(), finished)));
  tasks_.released.push_back(spawn(requestTerminationAfterRetirement(weak_from_this(), std::move(finished))));
}

std::unexpected<CompanionPresentationCoordinator::Failure> CompanionPresentationCoordinator::failAndReturn(
    Failure failure) {
  fail(failure);
  return std::unexpected(std::move(failure));
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::retirePresenterAfterFailure(
    WeakCoordinator weak, std::shared_ptr<foundation::SharedOutcome<bool>> finished) {
  const RetirementEnd end{std::move(finished)};
  std::shared_ptr<CompanionPresenting> presenter;
  foundation::Clock* clock = nullptr;
  if (auto self = weak.lock()) {
    presenter = self->given_.presenter;
    clock = &self->clock_;
  } else {
    co_return;
  }
  auto closed = co_await closeFullscreenTileWithinDeadline(*clock, presenter);
  auto self = weak.lock();
  if (!self) co_return;
  if (!closed) {
    self->setCleanupFailure(std::move(closed.error()));
    co_return;
  }
  if (auto dismissed = presenter->dismiss(); !dismissed) self->setCleanupFailure(std::move(dismissed.error()));
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::requestTerminationAfterRetirement(
    WeakCoordinator weak, std::shared_ptr<foundation::SharedOutcome<bool>> retired) {
  co_await retired->wait();
  auto self = weak.lock();
  if (!self) co_return;
  self->releaseRunningTask(self->tasks_.failureRetirement.task);
  co_await self->requestTermination(CompanionCoordinatorTerminationRequest::coordinatorFailed);
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::awaitFailureRetirement() {
  if (!tasks_.failureRetirement.finished) co_return;
  auto finished = tasks_.failureRetirement.finished;
  co_await finished->wait();
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::requestTermination(
    CompanionCoordinatorTerminationRequest request) {
  if (termination_.terminationRequestIssued) co_return;
  if (!termination_.terminationRequestsEnabled) {
    if (!termination_.pendingTerminationRequest) termination_.pendingTerminationRequest = request;
    co_return;
  }
  termination_.pendingTerminationRequest.reset();
  termination_.terminationRequestIssued = true;
  if (!termination_.terminationRequestHandler) co_return;
  // A copy: the handler may replace itself or end the coordinator's owner while it runs.
  const CompanionTerminationRequestHandler handler = termination_.terminationRequestHandler;
  co_await handler(given_.activationContext.activationID, request);
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::enableTerminationRequests() {
  termination_.terminationRequestsEnabled = true;
  if (!termination_.pendingTerminationRequest) co_return;
  const CompanionCoordinatorTerminationRequest held = *std::exchange(termination_.pendingTerminationRequest, {});
  co_await requestTermination(held);
}

}  // namespace wayfern
