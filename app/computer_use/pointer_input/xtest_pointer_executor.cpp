#include "app/computer_use/pointer_input/xtest_pointer_executor.hpp"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"
#include "app/computer_use/input/foreground/exact_window_foreground_preparer.hpp"
#include "app/computer_use/input/xtest/xtest_connection.hpp"
#include "app/computer_use/element_visibility/element_accessibility_scroll.hpp"
#include "app/computer_use/pointer_input/element_scroll_distance.hpp"
#include "app/computer_use/pointer_input/pointer_background_delivery.hpp"
#include "app/computer_use/pointer_input/pointer_event_factory.hpp"
#include "app/computer_use/pointer_input/pointer_target_resolver.hpp"
#include "app/computer_use/pointer_input/xtest_event_operations.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {

namespace {

using Reason = ComputerPointerRoutingFailure::Case;
using Failed = std::unexpected<ComputerPointerFailure>;

ComputerQuartzGlobalBounds globalBounds(const platform::DesktopRect& rectangle) {
  return {rectangle.x, rectangle.y, rectangle.width, rectangle.height};
}

std::vector<ComputerPointerPoint> pointsOf(const ComputerPointerAction& action) {
  if (action.elementTarget) return {};
  if (action.kind == ComputerPointerAction::Case::drag) return {action.from, action.to};
  return {action.point};
}

ComputerPointerRoutingFailure sequenceRoutingFailure(const MacOSComputerForegroundEventSequenceFailure& failure) {
  using Sequence = MacOSComputerForegroundEventSequenceFailure::Case;
  switch (failure.kind) {
    case Sequence::cancelled:
      return ComputerPointerRoutingFailure(failure.eventSubmitted ? Reason::cancelledAfterDispatch : Reason::cancelled);
    case Sequence::pointerMovedByUser: {
      ComputerPointerRoutingFailure moved(Reason::foregroundPointerMovedByUser);
      moved.eventSubmitted = failure.eventSubmitted;
      return moved;
    }
    case Sequence::cursorMoveRejected: break;
  }
  ComputerPointerRoutingFailure rejected(Reason::foregroundCursorMoveRejected);
  rejected.code = failure.code;
  rejected.eventSubmitted = failure.eventSubmitted;
  return rejected;
}

ComputerPointerRoutingFailure referenceFailure(ComputerElementReferenceResolutionFailure failure) {
  ComputerPointerRoutingFailure reason(Reason::elementReference);
  reason.elementReference = std::move(failure);
  return reason;
}

ComputerPointerRoutingFailure inspectionFailure(ComputerInspectFailure failure) {
  return referenceFailure(ComputerElementReferenceResolutionFailure::inspectionFailed(std::move(failure)));
}

// The element a stored reference designates now, read exactly.
std::expected<platform::AccessibilityElement, ComputerPointerRoutingFailure> resolvedElement(
    const MacOSComputerElementReferenceResolver& references, const ComputerPointerElementTarget& target,
    const std::stop_token& cancellation) {
  const auto resolved = references.resolve(target.descriptor, target.reference, true, cancellation);
  if (!resolved) return std::unexpected(referenceFailure(resolved.error()));
  const auto* element =
      resolved->retainedIdentity ? MacOSComputerNativeElementIdentity::elementOf(*resolved->retainedIdentity) : nullptr;
  if (element == nullptr) {
    return std::unexpected(referenceFailure(ComputerElementReferenceResolutionFailure::of(
        ComputerElementReferenceResolutionFailure::Case::unavailable, target.descriptor.windowID, target.reference)));
  }
  return *element;
}

// AXPick before AXPress; nothing for an element that declares neither.
std::optional<ComputerPointerElementActivation> declaredActivation(const std::vector<std::string>& names) {
  const auto declares = [&](std::string_view name) { return std::ranges::find(names, name) != names.end(); };
  if (declares("AXPick")) return ComputerPointerElementActivation::pick;
  if (declares("AXPress")) return ComputerPointerElementActivation::press;
  return std::nullopt;
}

bool takesNoSentWheel(const ComputerPointerRoutingFailure& failure) {
  return failure.kind == Reason::backgroundRouting &&
         failure.routing.kind == ComputerScrollWindowRoutingFailure::Case::frameworkUnavailable;
}

}  // namespace

// One request on the executor's connection.
class MacOSComputerXTestPointerExecutor::Delivery {
 public:
  Delivery(const MacOSComputerXTestPointerExecutor& executor, const ComputerPointerRequest& request,
           const std::stop_token& cancellation)
      : executor_(executor),
        request_(request),
        cancellation_(cancellation),
        resolver_(executor.parts_.windows),
        preparer_(executor.parts_.activation, executor.pause_),
        operations_(*executor.connection_, executor.pause_,
                    std::chrono::duration_cast<std::chrono::milliseconds>(kXTestServerDeadline), cancellation),
        background_({executor.parts_.backgroundFocus, executor.parts_.backgroundScrolls, executor.parts_.backgroundButtons,
                     &executor.elementActions_}),
        foreground_(request.delivery == ComputerPointerDelivery::foregroundOnly) {}

  std::expected<void, ComputerPointerFailure> run() {
    std::optional<std::int32_t> expectedOwner;
    for (std::size_t index = 0; index < request_.actions.size(); ++index) {
      auto owner = perform(request_.actions[index], expectedOwner);
      if (!owner) return Failed(failure(index, std::move(owner).error()));
      expectedOwner = *owner;
    }
    if (!request_.actions.empty() && !xtestRoundTrip(*executor_.connection_)) {
      return Failed(failure(request_.actions.size() - 1, ComputerPointerRoutingFailure(Reason::eventCreationFailed)));
    }
    return {};
  }

 private:
  ComputerPointerFailure failure(std::size_t index, ComputerPointerRoutingFailure reason) const {
    ComputerPointerFailure failed;
    failed.failedIndex = static_cast<std::int64_t>(index);
    failed.eventsSubmitted = static_cast<std::int64_t>(index);
    failed.windowID = request_.windowID;
    failed.deliveryPolicy = request_.delivery;
    failed.attemptedDelivery = foreground_ ? ComputerPointerResolvedDelivery::foreground : ComputerPointerResolvedDelivery::background;
    failed.operation = request_.actions[index].operation();
    failed.reason = std::move(reason);
    return failed;
  }

  // The owner of the window the action went to.
  std::expected<std::int32_t, ComputerPointerRoutingFailure> perform(const ComputerPointerAction& action,
                                                                     std::optional<std::int32_t> expectedOwner) {
    if (cancellation_.stop_requested()) return std::unexpected(ComputerPointerRoutingFailure(Reason::cancelled));
    if (action.kind == ComputerPointerAction::Case::drag && action.destinationWindowID) {
      return crossWindowDrag(action, expectedOwner);
    }
    if (!aimsAsAllowed(action)) return std::unexpected(ComputerPointerRoutingFailure(Reason::eventCreationFailed));
    const auto points = pointsOf(action);
    const auto route = resolver_.resolve(request_.windowID, expectedOwner, points, false);
    if (!route) return std::unexpected(route.error());
    if (!foreground_) {
      auto delivered = background_.deliver(
          action, *route, request_.windowID, request_.programID, [&] { return actionEvents(action, *route); }, cancellation_,
          [&] { return aimed_ ? std::optional(aimed_->element) : std::nullopt; });
      if (!delivered && request_.elementScroll && aimed_ && takesNoSentWheel(delivered.error())) {
        delivered = scrollByAccessibility(*aimed_, std::move(delivered).error());
      }
      if (!delivered) return std::unexpected(std::move(delivered).error());
      return route->processID;
    }
    // Where the person's pointer was before the preparation: the gesture stops if they move it meanwhile.
    const auto pointerBefore = operations_.pointerLocation();
    auto moment = prepare(request_.windowID, route->processID, points);
    if (!moment) return std::unexpected(moment.error());
    const auto events = actionEvents(action, *route);
    if (!events) return std::unexpected(events.error());
    if (auto delivered = deliver(*events, pointerBefore); !delivered) return std::unexpected(delivered.error());
    return route->processID;
  }

  // The action's events on its route checked again, aimed at its element's centre as it is now; the
  // foreground checks that nothing covers the points, since the real pointer carries the events.
  MacOSComputerPointerEvents actionEvents(const ComputerPointerAction& action, const MacOSComputerPointerRoute& route) {
    auto aimed = action;
    if (action.elementTarget) {
      auto element = aimAt(*action.elementTarget, route);
      if (!element) return std::unexpected(element.error());
      aimed.point = element->point;
      if (request_.elementScroll) {
        const auto distance = elementScrollDistance(*request_.elementScroll, element->frame);
        if (!distance) return std::unexpected(distance.error());
        setElementScrollDeltas(aimed, request_.elementScroll->direction, *distance);
        element->distance = *distance;
      }
      aimed_ = std::move(*element);
    }
    const auto checked = resolver_.resolve(request_.windowID, route.processID, pointsOf(plain(aimed)), foreground_);
    if (!checked) return std::unexpected(checked.error());
    if (cancellation_.stop_requested()) return std::unexpected(ComputerPointerRoutingFailure(Reason::cancelled));
    return MacOSComputerPointerEventFactory::makeEvents(aimed, *checked, foreground_);
  }

  static ComputerPointerAction plain(ComputerPointerAction action) {
    action.elementTarget.reset();
    return action;
  }

  std::expected<std::int32_t, ComputerPointerRoutingFailure> crossWindowDrag(const ComputerPointerAction& action,
                                                                             std::optional<std::int32_t> expectedOwner) {
    if (!foreground_) return std::unexpected(ComputerPointerRoutingFailure(Reason::crossWindowDragRequiresForeground));
    const std::vector source{action.from};
    const std::vector destination{action.to};
    const auto unchecked = resolver_.resolve(request_.windowID, expectedOwner, source, false);
    if (!unchecked) return std::unexpected(unchecked.error());
    const auto pointerBefore = operations_.pointerLocation();
    auto moment = prepare(request_.windowID, unchecked->processID, source);
    if (!moment) return std::unexpected(moment.error());
    const auto from = resolver_.resolve(request_.windowID, expectedOwner, source, true);
    if (!from) return std::unexpected(from.error());
    const auto to = resolver_.resolve(*action.destinationWindowID, std::nullopt, destination, true);
    if (!to) return std::unexpected(to.error());
    auto events = MacOSComputerPointerEventFactory::makeCrossWindowDragEvents(*from, *to, action.durationMilliseconds,
                                                                              action.from, action.to);
    if (!events) return std::unexpected(events.error());
    if (auto delivered = deliver(*events, pointerBefore); !delivered) return std::unexpected(delivered.error());
    return from->processID;
  }

  // The moment the gesture holds the foreground for: held until the gesture is over.
  std::expected<MacOSComputerExactWindowForegroundPreparer::Moment, ComputerPointerRoutingFailure> prepare(
      std::uint32_t windowID, std::int32_t processID, const std::vector<ComputerPointerPoint>& points) {
    const auto resolves = [&] { return resolver_.resolve(windowID, processID, points, true).has_value(); };
    auto prepared = preparer_.prepareForPointer(windowID, processID, resolves, cancellation_);
    if (!prepared) return std::unexpected(foregroundPreparationFailure<ComputerPointerRoutingFailure>(prepared.error()));
    return std::move(*prepared);
  }

  // A target only on the one action of a request: a click, or a scroll with the request's element scroll.
  bool aimsAsAllowed(const ComputerPointerAction& action) const {
    using Kind = ComputerPointerAction::Case;
    if (!action.elementTarget) return !request_.elementScroll;
    if (request_.actions.size() != 1) return false;
    return request_.elementScroll ? action.kind == Kind::scroll : action.kind == Kind::click;
  }

  // The element of an action as it was aimed at: its centre in the window's own points, its frame, and
  // the distance of an element scroll.
  struct AimedElement {
    platform::AccessibilityElement element;
    platform::DesktopRect frame;
    ComputerPointerPoint point;
    std::int32_t distance = 0;
  };

  MacOSComputerAccessibilityReader elementReader() const {
    const auto& parts = executor_.parts_;
    MacOSComputerAccessibilityReader reader;
    reader.client = &parts.client;
    reader.clock = &parts.clock;
    reader.windowID = request_.windowID;
    reader.deadline = parts.clock.now() + MacOSComputerElementReferenceResolver::kElementReadBudget;
    reader.cancellation = cancellation_;
    return reader;
  }

  // The element as it is now; one to click is first brought into view in its scroll area.
  std::expected<AimedElement, ComputerPointerRoutingFailure> aimAt(const ComputerPointerElementTarget& target,
                                                                   const MacOSComputerPointerRoute& route) {
    auto element = resolvedElement(executor_.parts_.references, target, cancellation_);
    if (!element) return std::unexpected(std::move(element).error());
    const auto frame = request_.elementScroll ? elementReader().readFrame(*element)
                                              : executor_.visibility_.prepare(*element, elementReader());
    if (!frame && frame.error().kind == ComputerInspectFailure::Case::cancelled) {
      return std::unexpected(ComputerPointerRoutingFailure(Reason::cancelled));
    }
    if (!frame || !*frame || (*frame)->width <= 0 || (*frame)->height <= 0) {
      return std::unexpected(ComputerPointerRoutingFailure(Reason::elementBoundsUnavailable));
    }
    const platform::DesktopPoint centre{(*frame)->x + (*frame)->width / 2, (*frame)->y + (*frame)->height / 2};
    if (!frameContains(route.targetFrame, centre)) {
      ComputerPointerRoutingFailure reason(Reason::elementPointOutsideWindow);
      reason.elementBounds = globalBounds(**frame);
      reason.windowBounds = globalBounds(route.targetFrame);
      return std::unexpected(std::move(reason));
    }
    return AimedElement{std::move(*element), **frame, {centre.x - route.targetFrame.x, centre.y - route.targetFrame.y}};
  }

  // The element scroll the window took no sent wheel for, through the element's scroll area; the
  // refusal stands when nothing there can move.
  std::expected<void, ComputerPointerRoutingFailure> scrollByAccessibility(const AimedElement& aimed,
                                                                           ComputerPointerRoutingFailure refusal) {
    using Outcome = MacOSComputerElementAccessibilityScroll::Outcome;
    const auto scrolled = MacOSComputerElementAccessibilityScroll::scroll(aimed.element, request_.elementScroll->direction,
                                                                          aimed.distance, elementReader());
    if (!scrolled) return std::unexpected(inspectionFailure(scrolled.error()));
    if (*scrolled == Outcome::noScrollBar || *scrolled == Outcome::writeRefused) return std::unexpected(std::move(refusal));
    return {};
  }

  std::expected<void, ComputerPointerRoutingFailure> deliver(const std::vector<MacOSComputerWindowAddressedEvent>& events,
                                                            std::optional<platform::DesktopPoint> pointerBefore) {
    const auto steps = MacOSComputerPointerEventFactory::foregroundSteps(events);
    auto ran = MacOSComputerForegroundEventSequence::run(steps, operations_, cancellation_, pointerBefore);
    // The window manager's answer to a click (the focus it gives) comes before the moment ends.
    operations_.awaitButtonsReleased();
    if (!ran) return std::unexpected(sequenceRoutingFailure(ran.error()));
    return {};
  }

  const MacOSComputerXTestPointerExecutor& executor_;
  const ComputerPointerRequest& request_;
  const std::stop_token& cancellation_;
  MacOSComputerPointerTargetResolver resolver_;
  MacOSComputerExactWindowForegroundPreparer preparer_;
  MacOSComputerXTestEventOperations operations_;
  MacOSComputerPointerBackgroundDelivery background_;
  bool foreground_;
  // The element the last action was aimed at.
  std::optional<AimedElement> aimed_;
};

std::expected<std::optional<ComputerPointerElementActivation>, ComputerPointerRoutingFailure>
MacOSComputerXTestPointerExecutor::elementActivation(const ComputerPointerElementTarget& target,
                                                     const std::stop_token& cancellation) const {
  MacOSComputerAccessibilityReader reader;
  reader.client = &parts_.client;
  reader.clock = &parts_.clock;
  reader.windowID = target.descriptor.windowID;
  reader.deadline = parts_.clock.now() + kElementActivationBudget;
  reader.cancellation = cancellation;
  // The element kept with the reference answers at once: finding it again costs a walk of its
  // ancestors, and the press that follows finds it again exactly before it acts anyway. Only its press
  // or pick is taken from it: a kept element that is gone may read as declaring nothing. A press that
  // opens a menu is the element's too: the press brings its window to the front first.
  const auto& retained = target.descriptor.retainedIdentity;
  if (const auto* kept = retained ? MacOSComputerNativeElementIdentity::elementOf(*retained) : nullptr) {
    if (const auto names = reader.readActionNames(*kept)) {
      if (auto activation = declaredActivation(*names)) return activation;
    }
  }
  const auto element = resolvedElement(parts_.references, target, cancellation);
  if (!element) return std::unexpected(element.error());
  const auto names = reader.readActionNames(*element);
  if (!names) return std::unexpected(inspectionFailure(names.error()));
  return declaredActivation(*names);
}

std::expected<std::unique_ptr<MacOSComputerXTestPointerExecutor>, std::string> MacOSComputerXTestPointerExecutor::open(
    const std::string& displayName, Parts parts) {
  auto connection = openXTestConnection(displayName, "pointer input");
  if (!connection) return std::unexpected(std::move(connection).error());
  return std::unique_ptr<MacOSComputerXTestPointerExecutor>(
      new MacOSComputerXTestPointerExecutor(std::move(*connection), parts));
}

MacOSComputerXTestPointerExecutor::MacOSComputerXTestPointerExecutor(std::unique_ptr<platform::XcbConnection> connection,
                                                                     Parts parts)
    : connection_(std::move(connection)), parts_(parts), elementActions_(parts.client, parts.activation, pause_) {}

MacOSComputerXTestPointerExecutor::~MacOSComputerXTestPointerExecutor() = default;

std::expected<void, ComputerPointerFailure> MacOSComputerXTestPointerExecutor::execute(
    const ComputerPointerRequest& request, const std::stop_token& cancellation) const {
  const std::lock_guard lock(delivering_);
  // Nothing is selected on this connection: what it read meanwhile are errors of unanswered requests.
  while (connection_->nextEvent()) {
  }
  return Delivery(*this, request, cancellation).run();
}

}  // namespace wayfern
