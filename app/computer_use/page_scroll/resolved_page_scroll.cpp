#include "app/computer_use/page_scroll/resolved_page_scroll.hpp"

#include <algorithm>
#include <string_view>

namespace wayfern {

namespace {

using Direction = ComputerAccessibilityPageScrollDirection;
using ScrollFailure = MacOSComputerPageScrollExecutionFailure;

std::string_view pageActionName(Direction direction) {
  switch (direction) {
    case Direction::up: return "AXScrollUpByPage";
    case Direction::down: return "AXScrollDownByPage";
    case Direction::left: return "AXScrollLeftByPage";
    case Direction::right: return "AXScrollRightByPage";
  }
  return "AXScrollDownByPage";
}

ScrollFailure scrollFailure(ScrollFailure::Case kind, ComputerAccessibilityScrollMethod method) {
  ScrollFailure failure;
  failure.kind = kind;
  failure.method = method;
  return failure;
}

// The scroll bar's position as a number; nothing when it has none.
InspectResult<std::optional<double>> scrollBarPosition(const platform::AccessibilityElement& scrollBar,
                                                       const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(value, reader.copyAttributeValue(scrollBar, "AXValue", ComputerAccessibilityAttribute::value, false));
  if (!value) return std::optional<double>();
  if (const auto* real = value->as<double>()) return std::optional<double>(*real);
  if (const auto* integer = value->as<std::int64_t>()) return std::optional<double>(static_cast<double>(*integer));
  return std::optional<double>();
}

}  // namespace

ComputerScrollAxis pageScrollAxis(Direction direction) {
  return direction == Direction::up || direction == Direction::down ? ComputerScrollAxis::vertical
                                                                     : ComputerScrollAxis::horizontal;
}

InspectResult<std::optional<platform::AccessibilityElement>> MacOSComputerPageActionScrolling::scrollBarElement(
    Direction direction, const platform::AccessibilityElement& element,
    const MacOSComputerAccessibilityReader& reader) const {
  if (pageScrollAxis(direction) == ComputerScrollAxis::vertical) {
    return reader.copyElementAttribute(element, "AXVerticalScrollBar", ComputerAccessibilityAttribute::verticalScrollBar);
  }
  return reader.copyElementAttribute(element, "AXHorizontalScrollBar",
                                     ComputerAccessibilityAttribute::horizontalScrollBar);
}

InspectResult<std::vector<MacOSComputerResolvedPageScroll>> MacOSComputerPageActionScrolling::resolve(
    Direction direction, const platform::AccessibilityElement& element,
    const std::optional<platform::AccessibilityElement>& scrollBar,
    const MacOSComputerAccessibilityReader& reader) const {
  FOUNDATION_TRY(actions, reader.readActionNames(element, true));
  std::vector<MacOSComputerResolvedPageScroll> candidates;
  const auto action = pageActionName(direction);
  if (std::ranges::count(actions, action) > 0) {
    candidates.push_back({ComputerAccessibilityScrollMethod::pageAction, element, scrollBar, std::string(action), {}});
  }
  return candidates;
}

std::expected<MacOSComputerPageScrollOutcome, ScrollFailure> MacOSComputerPageActionScrolling::perform(
    const std::vector<MacOSComputerResolvedPageScroll>& candidates, Direction,
    const MacOSComputerAccessibilityReader& reader) const {
  const auto found = std::ranges::find(candidates, ComputerAccessibilityScrollMethod::pageAction,
                                       &MacOSComputerResolvedPageScroll::method);
  if (found == candidates.end()) return std::unexpected(scrollFailure(ScrollFailure::Case::unavailable, {}));
  const auto method = found->method;
  const auto prerequisite = [&](ComputerInspectFailure inspection) {
    auto failure = scrollFailure(ScrollFailure::Case::prerequisite, method);
    failure.inspection = std::move(inspection);
    return std::unexpected(std::move(failure));
  };
  std::optional<double> before;
  if (found->scrollBar) {
    auto position = scrollBarPosition(*found->scrollBar, reader);
    if (!position) return prerequisite(std::move(position).error());
    before = *position;
  }
  if (auto ready = reader.checkCancellationAndDeadline(); !ready) return prerequisite(std::move(ready).error());
  const auto status = performAccessibilityAction(*reader.client, found->element, found->actionName, own_);
  if (status != 0) {
    auto failure = scrollFailure(ScrollFailure::Case::operationFailed, method);
    failure.code = status;
    return std::unexpected(std::move(failure));
  }
  // Without a position before and after, the page action cannot be told from one that did nothing.
  if (!before) return std::unexpected(scrollFailure(ScrollFailure::Case::movementUnverified, method));
  auto after = scrollBarPosition(*found->scrollBar, reader);
  if (!after) {
    auto failure = scrollFailure(ScrollFailure::Case::postActionObservationFailed, method);
    failure.inspection = std::move(after).error();
    return std::unexpected(std::move(failure));
  }
  if (!*after) return std::unexpected(scrollFailure(ScrollFailure::Case::movementUnverified, method));
  const auto outcome = **after == *before ? ComputerAccessibilityScrollOutcome::atBoundary
                                          : ComputerAccessibilityScrollOutcome::moved;
  return MacOSComputerPageScrollOutcome{outcome, *after};
}

}  // namespace wayfern
