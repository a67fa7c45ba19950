#include <utility>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

namespace {

bool isCancellation(const boost::system::system_error& error) {
  return error.code() == boost::asio::error::operation_aborted;
}

// The next event of `stream`, or none once it ended or the waiting task was cancelled.
template <class Event>
boost::asio::awaitable<std::optional<Event>> nextOf(const ObservationStream<Event>& stream, bool& cancelled) {
  try {
    auto event = co_await stream->next();
    cancelled = foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
    co_return event;
  } catch (const boost::system::system_error& error) {
    if (!isCancellation(error)) throw;
    cancelled = true;
    co_return std::nullopt;
  }
}

}  // namespace

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<void>> CompanionPresentationCoordinator::start() {
  if (published_.lifecycle != Lifecycle::inactive) co_return std::unexpected(Failure::startOutsideInactive());
  const WindowIdentity& expected = given_.activationContext.resolvedIdentity;
  if (given_.sources.controller->identity() != expected) {
    co_return std::unexpected(Failure::controllerIdentityMismatch(expected, given_.sources.controller->identity()));
  }
  const WindowSnapshot first = given_.sources.controller->snapshot();
  const WindowSnapshotToken token = WindowSnapshotToken::of(first);
  if (auto admitted = given_.executionGate->authorizeSnapshot(gateSurfaceID(), targetContextID(), token); !admitted) {
    co_return std::unexpected(Failure::executionGate(admitted.error()));
  }
  setLifecycle(Lifecycle::starting);
  if (auto configured = given_.surface->configureActivation(given_.activationContext, first); !configured) {
    co_return failAndReturn(Failure::surface(configured.error()));
  }
  // A failure recorded while `start` waits ends it; what started after the failure's teardown stops.
  const auto interrupted = [this]() -> std::optional<Failure> {
    auto failed = failureRecordedMeanwhile(Lifecycle::starting);
    if (failed) given_.sources.controller->stop();
    return failed;
  };
  auto events = co_await given_.sources.controller->start();
  if (auto failed = interrupted()) co_return std::unexpected(std::move(*failed));
  if (!events) co_return failAndReturn(Failure::observationStart(events.error()));
  auto focusedWindows = co_await given_.sources.focusedWindowSource->observeFocusedWindow(expected.processID);
  if (auto failed = interrupted()) co_return std::unexpected(std::move(*failed));
  if (!focusedWindows) co_return failAndReturn(Failure::focusedWindowObservation(focusedWindows.error()));
  auto pointerInteractions = given_.sources.pointerInteractionSource->observeInteractions();
  if (!pointerInteractions) {
    co_return failAndReturn(Failure::pointerInteractionObservation(pointerInteractions.error()));
  }
  auto activated = co_await performInitialTargetActivation(token);
  if (auto failed = interrupted()) co_return std::unexpected(std::move(*failed));
  if (!activated) co_return failAndReturn(std::move(activated.error()));
  setLifecycle(Lifecycle::running);
  setPresentationState(CompanionPresentationState::awaiting{CompanionSnapshotAwaitingReason::initialRevision{}});
  tasks_.observation.emplace(spawn(runObservationEvents(weak_from_this(), std::move(*events))));
  tasks_.focusedWindow.emplace(spawn(runFocusedWindowEvents(weak_from_this(), std::move(*focusedWindows))));
  tasks_.pointerInteraction.emplace(spawn(runPointerInteractions(weak_from_this(), std::move(*pointerInteractions))));
  co_return Outcome<void>();
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::runObservationEvents(
    WeakCoordinator weak, WindowObservationEventStream events) {
  for (;;) {
    std::optional<WindowObservationControllerEvent> event;
    try {
      event = co_await events.next();
    } catch (const boost::system::system_error& error) {
      if (isCancellation(error)) co_return;
      throw;
    }
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
    auto self = weak.lock();
    if (!self) co_return;
    if (!event) {
      if (self->isRunning()) self->fail(Failure::observationEndedUnexpectedly());
      co_return;
    }
    // The target's end is the controller's last event: the stream then ends as expected, and the
    // termination request just made (perhaps held for the owner) is what reports it.
    const bool targetEnded = std::holds_alternative<WindowObservationControllerEvent::targetClosed>(event->value) ||
                             std::holds_alternative<WindowObservationControllerEvent::processTerminated>(event->value);
    co_await self->handleControllerEvent(std::move(*event));
    if (targetEnded) co_return;
  }
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::runFocusedWindowEvents(
    WeakCoordinator weak, ObservationStream<FocusedWindowDiscoveryEvent> events) {
  for (;;) {
    bool cancelled = false;
    auto event = co_await nextOf(events, cancelled);
    if (cancelled) co_return;
    auto self = weak.lock();
    if (!self) co_return;
    if (!event) {
      if (self->isRunning()) self->fail(Failure::focusedWindowObservationEndedUnexpectedly());
      co_return;
    }
    co_await self->handleFocusedWindowEvent(std::move(*event));
  }
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::runPointerInteractions(
    WeakCoordinator weak, ObservationStream<PrimaryPointerInteractionEvent> events) {
  for (;;) {
    bool cancelled = false;
    auto event = co_await nextOf(events, cancelled);
    if (cancelled || !event) co_return;
    auto self = weak.lock();
    if (!self) co_return;
    co_await self->handlePrimaryPointerInteraction(std::move(*event));
  }
}

}  // namespace wayfern
