// The resolver's focus connections: one subscription to the focused-window events of the frontmost
// process. Source problems are incidents that drop the connection; events that contradict the resolver's
// bookkeeping end it.
#include "app/companion/mascot_target_resolution/resolver/mascot_focus_connection.hpp"

#include <utility>

#include <boost/asio/this_coro.hpp>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/deadline.hpp"

namespace wayfern {
namespace {

using Failure = MascotTargetResolutionFailure;
using SourceFailure = MascotFocusedWindowSourceFailure;
using Trigger = MascotTargetEvaluationTrigger;
using Request = MascotTargetEvaluationRequest;
using FocusEvent = FocusedWindowDiscoveryEvent;

// The accessibility interface's answer for an application that did not reply in time.
FocusedWindowDiscoveryFailure subscriptionTimedOut(std::int32_t processID) {
  return FocusedWindowDiscoveryFailure::observerCreationFailed{processID,
                                                               AccessibilityFailureCode::Case::cannotComplete};
}

}  // namespace

void MascotTargetResolver::ensureFocusConnection(std::int32_t processID) {
  if (!isRunning() || !currentApplication_ || currentApplication_->processID != processID) return;
  if (focusConnection_ && focusConnection_->processID == processID) return;
  if (pendingFocusConnectionID_ || !currentSelection_) return;
  startFocusConnection(processID, currentSelection_->evaluation);
}

void MascotTargetResolver::startFocusConnection(std::int32_t processID, const MascotTargetEvaluationContext& context) {
  cancelFocusConnection();
  currentFocusedWindow_.reset();
  const auto connectionID = foundation::Uuid::random();
  pendingFocusConnectionID_ = connectionID;
  pendingFocusConnectionTask_ = spawn(connectFocus(weak_from_this(), connectionID, processID, context));
}

void MascotTargetResolver::cancelFocusConnection() {
  pendingFocusConnectionID_.reset();
  // Moved out first: the task being cancelled may be the one running this.
  auto pending = std::exchange(pendingFocusConnectionTask_, std::nullopt);
  auto connection = std::exchange(focusConnection_, std::nullopt);
}

void MascotTargetResolver::cancelFocusConnection(const foundation::Uuid& connectionID) {
  if (!focusConnection_ || focusConnection_->id != connectionID) return;
  cancelFocusConnection();
}

bool MascotTargetResolver::isConnectionStillCurrent(const foundation::Uuid& connectionID, std::int32_t processID,
                                                    bool cancelled) const {
  return isRunning() && !cancelled && pendingFocusConnectionID_ == connectionID && currentApplication_ &&
         currentApplication_->processID == processID;
}

boost::asio::awaitable<void> MascotTargetResolver::connectFocus(Weak weak, foundation::Uuid connectionID,
                                                                std::int32_t processID,
                                                                MascotTargetEvaluationContext context) {
  std::optional<foundation::DeadlineResult<
      std::expected<ObservationStream<FocusedWindowDiscoveryEvent>, FocusedWindowDiscoveryFailure>>>
      subscribed;
  {
    auto self = unlessCancelled(weak, co_await boost::asio::this_coro::cancellation_state);
    if (!self) co_return;
    // The source and the clock are kept by this frame, not through the resolver, while it waits.
    auto source = self->sources_.focusedWindowSource;
    auto& clock = self->clock_;
    const auto deadline = self->options_.focusSubscriptionDeadline;
    self.reset();
    // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
    auto subscribing = foundation::withTimeout(clock, deadline, source->observeFocusedWindow(processID));
    subscribed = co_await std::move(subscribing);
  }
  const bool cancelled = foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
  auto self = weak.lock();
  if (!self || !self->isConnectionStillCurrent(connectionID, processID, cancelled)) co_return;  // dropped unread
  if (!*subscribed || !**subscribed) {
    const auto failure = *subscribed ? (**subscribed).error() : subscriptionTimedOut(processID);
    self->pendingFocusConnectionID_.reset();
    auto connecting = std::exchange(self->pendingFocusConnectionTask_, std::nullopt);
    self->publishFocusIncident(connectionID, processID, SourceFailure::discovery{failure});
    co_return;
  }
  auto events = self->spawn(readFocusEvents(weak, connectionID, processID, std::move(***subscribed)));
  self->focusConnection_ = MascotFocusConnection{connectionID, processID, context, false, std::move(events)};
  self->pendingFocusConnectionID_.reset();
  auto connecting = std::exchange(self->pendingFocusConnectionTask_, std::nullopt);
}

boost::asio::awaitable<void> MascotTargetResolver::readFocusEvents(
    Weak weak, foundation::Uuid connectionID, std::int32_t processID,
    ObservationStream<FocusedWindowDiscoveryEvent> stream) {
  for (;;) {
    auto event = co_await stream->next();
    auto self = unlessCancelled(weak, co_await boost::asio::this_coro::cancellation_state);
    if (!self) co_return;
    if (!event) {
      self->handleFocusStreamEnd(connectionID, processID);
      co_return;
    }
    if (!self->isRunning()) continue;
    // A focus event waits for its evaluation before the next one is taken.
    auto evaluating = self->handleFocusedWindowEvent(connectionID, processID, *event);
    self.reset();
    if (evaluating) co_await std::move(*evaluating);
  }
}

std::optional<boost::asio::awaitable<void>> MascotTargetResolver::handleFocusedWindowEvent(
    const foundation::Uuid& connectionID, std::int32_t processID, const FocusedWindowDiscoveryEvent& event) {
  if (const auto* unavailable = std::get_if<FocusEvent::unavailable>(&event.value);
      unavailable && unavailable->processID != processID) {
    if (validateFocusConnection(connectionID, processID)) {
      dropFocusConnectionAfter(connectionID, processID,
                               SourceFailure::availabilityProcessMismatch{processID, unavailable->processID});
    }
    return std::nullopt;
  }
  if (const auto* failed = std::get_if<FocusEvent::sourceFailed>(&event.value)) {
    if (validateFocusConnection(connectionID, processID)) {
      dropFocusConnectionAfter(connectionID, processID, SourceFailure::discovery{failed->failure});
    }
    return std::nullopt;
  }
  return handleFocusEvent(connectionID, processID, event);
}

void MascotTargetResolver::dropFocusConnectionAfter(const foundation::Uuid& connectionID, std::int32_t processID,
                                                    MascotFocusedWindowSourceFailure failure) {
  currentFocusedWindow_.reset();
  queries_.setMonitorState(MascotOrderingMonitorState::awaitingCandidate{});
  publishFocusIncident(connectionID, processID, std::move(failure));
  cancelFocusConnection(connectionID);
}

std::optional<boost::asio::awaitable<void>> MascotTargetResolver::handleFocusEvent(
    const foundation::Uuid& connectionID, std::int32_t processID, const FocusedWindowDiscoveryEvent& event) {
  // An active-space evaluation in flight decides for itself.
  if (evaluation_.activeSpaceEvaluationInFlight()) return std::nullopt;
  auto* connection = validateFocusConnection(connectionID, processID);
  if (!connection) return std::nullopt;
  const auto trigger = focusEventTrigger(event);
  std::optional<Request> request;
  if (connection->hasReceivedEvent) {
    request = Request::trigger{trigger};
  } else {
    connection->hasReceivedEvent = true;
    request = firstFocusEventRequest(*connection, trigger);
    if (!request) return std::nullopt;
  }
  if (!currentApplication_) {
    failTerminal(Failure::focusedEventWithoutFrontmostApplication{connectionID});
    return std::nullopt;
  }
  policy_->invalidateUnconfirmedClassifications();
  if (const auto* focused = std::get_if<FocusEvent::focused>(&event.value)) {
    return applyFocusedWindow(focused->identity, focused->evidence, *currentApplication_, std::move(*request));
  }
  const auto& unavailable = std::get<FocusEvent::unavailable>(event.value);
  currentFocusedWindow_.reset();
  queries_.setMonitorState(MascotOrderingMonitorState::awaitingCandidate{});
  return evaluation_.evaluateEventDriven(*currentApplication_, std::move(*request), {unavailable.evidence});
}

MascotFocusConnection* MascotTargetResolver::validateFocusConnection(const foundation::Uuid& connectionID,
                                                                     std::int32_t processID) {
  if (!focusConnection_) {
    failTerminal(Failure::focusedEventWithoutConnection{connectionID});
    return nullptr;
  }
  if (focusConnection_->id != connectionID) {
    failTerminal(Failure::staleFocusedWindowEvent{focusConnection_->id, connectionID});
    return nullptr;
  }
  if (focusConnection_->processID != processID) {
    failTerminal(Failure::focusedConnectionProcessMismatch{focusConnection_->processID, processID});
    return nullptr;
  }
  if (!currentApplication_ || currentApplication_->processID != processID) {
    failTerminal(Failure::focusedEventWithoutFrontmostApplication{connectionID});
    return nullptr;
  }
  return &*focusConnection_;
}

std::optional<MascotTargetEvaluationRequest> MascotTargetResolver::firstFocusEventRequest(
    const MascotFocusConnection& connection, MascotTargetEvaluationTrigger trigger) {
  if (!currentSelection_) {
    failTerminal(Failure::focusedEvaluationMissing{connection.id});
    return std::nullopt;
  }
  const auto& selection = *currentSelection_;
  if (selection.frontmostProcessID != connection.processID) {
    failTerminal(Failure::selectionFrontmostProcessMismatch{selection.frontmostProcessID, connection.processID});
    return std::nullopt;
  }
  // The first event completes the evaluation the connection was made for, while that one is still open.
  if (selection.id == connection.initialEvaluation.selectionID &&
      selection.evaluation.id == connection.initialEvaluation.id &&
      selection.outcome == MascotEvaluationOutcome::evaluating) {
    return Request::existing{connection.initialEvaluation};
  }
  return Request::trigger{trigger};
}

MascotTargetEvaluationTrigger MascotTargetResolver::focusEventTrigger(const FocusedWindowDiscoveryEvent& event) const {
  return std::visit(CaseVisitor{
                        [this](const FocusEvent::focused& focused) {
                          const bool same = currentFocusedWindow_ && currentFocusedWindow_->identity == focused.identity;
                          return same ? Trigger::focusedWindowReaffirmed : Trigger::focusedWindowChanged;
                        },
                        [](const FocusEvent::unavailable&) { return Trigger::focusedWindowChanged; },
                        [](const FocusEvent::sourceFailed&) { return Trigger::sourceFailure; },
                    },
                    event.value);
}

void MascotTargetResolver::handleFocusStreamEnd(const foundation::Uuid& connectionID, std::int32_t processID) {
  if (!focusConnection_) return;
  if (focusConnection_->id != connectionID) {
    failTerminal(Failure::staleFocusedWindowEvent{focusConnection_->id, connectionID});
    return;
  }
  auto ended = std::exchange(focusConnection_, std::nullopt);
  publishFocusIncident(connectionID, processID, SourceFailure::streamEndedUnexpectedly{});
}

void MascotTargetResolver::publishFocusIncident(const foundation::Uuid& connectionID, std::int32_t processID,
                                                MascotFocusedWindowSourceFailure failure) {
  if (!currentSelection_) {
    failTerminal(Failure::focusedEvaluationMissing{connectionID});
    return;
  }
  publish(Event::focusedWindowSourceFailed{MascotFocusedWindowSourceIncident{
      connectionID, processID, currentSelection_->evaluation, std::move(failure), std::chrono::system_clock::now()}});
}

}  // namespace wayfern
