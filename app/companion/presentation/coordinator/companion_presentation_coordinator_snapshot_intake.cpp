#include <type_traits>
#include <utility>

#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"

namespace wayfern {

boost::asio::awaitable<void> CompanionPresentationCoordinator::handleControllerEvent(
    WindowObservationControllerEvent event) {
  if (!isRunning()) co_return;
  using Event = WindowObservationControllerEvent;
  if (auto* snapshot = std::get_if<Event::snapshot>(&event.value)) {
    co_await submitSnapshot(std::move(snapshot->value));
  } else if (const auto* interaction = std::get_if<Event::targetGeometryInteraction>(&event.value)) {
    const bool wasAwaitingConfirmation =
        given_.snapshotPolicy.geometryFusion().recordInteractionPulse(interaction->evidence);
    if (wasAwaitingConfirmation && snapshots_.latestSnapshot) co_await submitSnapshot(*snapshots_.latestSnapshot);
  } else if (const auto* activated = std::get_if<Event::applicationActivated>(&event.value)) {
    co_await handleApplicationActivation(activated->processID);
  } else if (std::holds_alternative<Event::targetClosed>(event.value)) {
    co_await requestTermination(CompanionCoordinatorTerminationRequest::targetWindowClosed);
  } else if (std::holds_alternative<Event::processTerminated>(event.value)) {
    co_await requestTermination(CompanionCoordinatorTerminationRequest::targetProcessTerminated);
  } else if (auto* incident = std::get_if<Event::supplementarySourceFailed>(&event.value)) {
    setLastSupplementaryIncident(std::move(incident->incident));
  } else if (const auto* exhausted = std::get_if<Event::supplementaryRecoveryExhausted>(&event.value)) {
    fail(Failure::observationRecoveryExhausted(exhausted->source, exhausted->attempts));
  } else if (auto* failed = std::get_if<Event::failed>(&event.value)) {
    fail(Failure::observation(std::move(failed->failure)));
  }
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::submitSnapshot(WindowSnapshot snapshot) {
  if (!isRunning()) co_return;
  if (!std::holds_alternative<CompanionSnapshotEnqueueOutcome::processNow>(snapshots_.queue.offer(snapshot).value)) {
    co_return;
  }
  std::optional<WindowSnapshot> next = std::move(snapshot);
  while (next) {
    co_await processSnapshot(std::move(*next));
    if (!isRunning()) {
      snapshots_.queue.clear();
      co_return;
    }
    auto completed = snapshots_.queue.complete();
    if (!completed) {
      fail(Failure::snapshotProcessing(std::move(completed.error())));
      co_return;
    }
    next = std::move(*completed);
  }
}

}  // namespace wayfern
