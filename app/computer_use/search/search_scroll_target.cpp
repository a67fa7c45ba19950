#include "app/computer_use/search/search_scroll_target.hpp"

#include <algorithm>

#include "app/computer_use/window_resolution/target_window_record.hpp"

namespace wayfern {
namespace {

using ScrollTargetFailure = ComputerInspectFailure;
using PageDirection = ComputerAccessibilityPageScrollDirection;

ScrollTargetFailure scrollTargetFailure(ScrollTargetFailure::Case kind, std::uint32_t windowID,
                                        const ComputerAccessibilityElementID& elementID) {
  ScrollTargetFailure failure(kind, windowID);
  failure.elementID = elementID.rawValue();
  return failure;
}

std::string_view scrollMethodName(ComputerAccessibilityScrollMethod method) { return foundation::caseName(method); }

}  // namespace

PageDirection pageScrollDirectionOf(ComputerSearchDirection direction) {
  switch (direction) {
    case ComputerSearchDirection::up: return PageDirection::up;
    case ComputerSearchDirection::down: return PageDirection::down;
    case ComputerSearchDirection::left: return PageDirection::left;
    case ComputerSearchDirection::right: return PageDirection::right;
  }
  return PageDirection::down;
}

InspectResult<MacOSComputerSearchScrollTarget> MacOSComputerSearchScrollTargetResolver::resolve(
    std::uint32_t windowID, const ComputerAccessibilityElementID& elementID, PageDirection direction, bool readsPosition,
    std::optional<ComputerAccessibilityScrollMethod> preferredMethod, bool acceptsGroup,
    const MacOSComputerSearchEnvironment& environment) const {
  const auto invalid = [&] { return std::unexpected(scrollTargetFailure(ScrollTargetFailure::Case::scrollScopeInvalid, windowID, elementID)); };
  const auto now = environment.clock.now();
  auto budget = std::chrono::duration_cast<foundation::Clock::Duration>(kResolutionBudget);
  if (environment.scanDeadline) budget = std::clamp(*environment.scanDeadline - now, foundation::Clock::Duration::zero(), budget);
  FOUNDATION_TRY(record, readTargetWindow(environment.windows, windowID));
  MacOSComputerAccessibilityReader reader{.client = &environment.client,
                                          .clock = &environment.clock,
                                          .windowID = windowID,
                                          .deadline = now + budget,
                                          .includesTextSelection = false,
                                          .observationDiagnostics = nullptr,
                                          .resolvedWindow = std::nullopt,
                                          .cancellation = environment.cancellation};
  if (messagingTimeout.count() > 0) {
    (void)environment.client.setMessagingTimeout(environment.client.applicationElement(record.processID),
                                                 messagingTimeout.count());
  }
  FOUNDATION_TRY(window, windowResolver->resolveWindowElement(reader.windowID, reader.deadline, reader.cancellation));
  reader.resolvedWindow = window;
  const auto processID = environment.client.getPid(window);
  if (!processID) return std::unexpected(reader.readFailed(ComputerAccessibilityAttribute::processIdentifier, platform::accessibilityStatus(processID.error())));
  if (*processID < 1) return std::unexpected(reader.readFailed(ComputerAccessibilityAttribute::processIdentifier, 0));
  FOUNDATION_TRY(windowFrame, reader.readFrameRequired(window));
  FOUNDATION_TRY(element, elementResolver->resolve(elementID, window, *processID, reader));
  FOUNDATION_TRY(role, reader.readAttributeValue(element, "AXRole", ComputerAccessibilityAttribute::role));
  if (!role || !(isScrollContainerRole(*role) || (acceptsGroup && *role == "AXGroup"))) return invalid();
  FOUNDATION_TRY(frame, reader.readFrame(element));
  if (!frame) return invalid();
  const auto viewport = frame->intersection(windowFrame);
  if (viewport.width <= 0 || viewport.height <= 0) return invalid();
  const auto axis = pageScrollAxis(direction);
  FOUNDATION_TRY(axes, reader.readScrollBars(element));
  if (!axes.empty() && std::ranges::find(axes, axis) == axes.end()) {
    auto failure = scrollTargetFailure(ScrollTargetFailure::Case::scrollAxisUnavailable, windowID, elementID);
    failure.axis = axis;
    return std::unexpected(std::move(failure));
  }
  FOUNDATION_TRY(scrollBar, MacOSComputerValuePageScroll::scrollBarElement(direction, element, reader));

  MacOSComputerSearchScrollTarget target{*processID, viewport, {}, std::nullopt, {}, reader};
  target.regionEvidence.elementID = elementID.rawValue();
  target.regionEvidence.role = *role;
  target.regionEvidence.bounds = {viewport.x - windowFrame.x, viewport.y - windowFrame.y, viewport.width, viewport.height};
  if (readsPosition) {
    if (scrollBar) {
      FOUNDATION_TRY(position, MacOSComputerScrollPosition::read(*scrollBar, reader));
      target.position = position;
    }
    return target;
  }
  FOUNDATION_TRY(again, reader.readScrollBars(element));
  if (!again.empty() && std::ranges::find(again, axis) == again.end()) return target;
  FOUNDATION_TRY(pageBar, pageScrolling->scrollBarElement(direction, element, reader));
  FOUNDATION_TRY(candidates, pageScrolling->resolve(direction, element, pageBar, reader));
  if (preferredMethod) {
    const auto preferred = std::ranges::find(candidates, *preferredMethod, &MacOSComputerResolvedPageScroll::method);
    if (preferred != candidates.end()) std::rotate(candidates.begin(), preferred, preferred + 1);
  }
  target.accessibilityCandidates = std::move(candidates);
  return target;
}

InspectResult<ComputerAccessibilityScrollMethod> MacOSComputerSearchScroller::scroll(
    std::uint32_t windowID, const ComputerAccessibilityElementID& elementID, PageDirection direction,
    std::optional<ComputerAccessibilityScrollMethod> preferredMethod, const MacOSComputerSearchEnvironment& environment) const {
  FOUNDATION_TRY(target, targetResolver.resolve(windowID, elementID, direction, false, preferredMethod, false, environment));
  const auto performed = targetResolver.pageScrolling->perform(target.accessibilityCandidates, direction, target.reader);
  if (performed) return performed->method;
  using ExecutionFailure = MacOSComputerPageScrollExecutionFailure;
  const auto& failure = performed.error();
  switch (failure.kind) {
    case ExecutionFailure::Case::prerequisite:
      return std::unexpected(failure.inspection.value_or(ScrollTargetFailure(ScrollTargetFailure::Case::cancelled, windowID)));
    case ExecutionFailure::Case::postActionObservationFailed: {
      auto translated = scrollTargetFailure(ScrollTargetFailure::Case::scrollPostActionObservationFailed, windowID, elementID);
      translated.method = failure.method;
      if (failure.inspection) translated.cause = IndirectValue<ComputerInspectFailure>(*failure.inspection);
      return std::unexpected(std::move(translated));
    }
    case ExecutionFailure::Case::operationFailed: {
      auto translated = scrollTargetFailure(ScrollTargetFailure::Case::scrollAccessibilityActionFailed, windowID, elementID);
      translated.action = "scrollByPage:" + std::string(scrollMethodName(failure.method));
      translated.code = AccessibilityFailureCode::fromStatus(failure.code);
      return std::unexpected(std::move(translated));
    }
    case ExecutionFailure::Case::movementUnverified:
      return failure.method;
    case ExecutionFailure::Case::unavailable: {
      ScrollTargetFailure translated(ScrollTargetFailure::Case::accessibilityPageScrollUnavailable, windowID);
      translated.selectedRegion = target.regionEvidence;
      return std::unexpected(std::move(translated));
    }
  }
  return std::unexpected(ScrollTargetFailure(ScrollTargetFailure::Case::cancelled, windowID));
}

}  // namespace wayfern
