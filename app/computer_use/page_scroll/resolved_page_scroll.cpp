#include "app/computer_use/page_scroll/resolved_page_scroll.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace wayfern {

namespace {

using Direction = ComputerAccessibilityPageScrollDirection;
using Method = ComputerAccessibilityScrollMethod;
using ScrollFailure = MacOSComputerPageScrollExecutionFailure;
using Error = platform::AccessibilityError;

constexpr std::array<Direction, 4> kDirections{Direction::up, Direction::down, Direction::left, Direction::right};

std::string_view pageActionName(Direction direction) {
  switch (direction) {
    case Direction::up: return "AXScrollUpByPage";
    case Direction::down: return "AXScrollDownByPage";
    case Direction::left: return "AXScrollLeftByPage";
    case Direction::right: return "AXScrollRightByPage";
  }
  return "AXScrollDownByPage";
}

std::unexpected<ScrollFailure> scrollFailure(ScrollFailure::Case kind, Method method,
                                             std::optional<ComputerInspectFailure> inspection = std::nullopt) {
  ScrollFailure failure;
  failure.kind = kind;
  failure.method = method;
  failure.inspection = std::move(inspection);
  return std::unexpected(std::move(failure));
}

bool isStatus(std::int32_t status, Error error) { return status == platform::accessibilityStatus(error); }

// Statuses that say the candidate does not do this at all: the next one is tried.
bool meansUnsupported(std::int32_t status) {
  return isStatus(status, Error::noValue) || isStatus(status, Error::notImplemented) ||
         isStatus(status, Error::actionUnsupported) || isStatus(status, Error::attributeUnsupported) ||
         isStatus(status, Error::illegalArgument);
}

// A press or page action that answers these may still have paged; the position read decides.
bool pressMayHaveTaken(Method method, std::int32_t status) {
  return method != Method::value &&
         (isStatus(status, Error::attributeUnsupported) || isStatus(status, Error::cannotComplete));
}

std::int32_t performCandidate(platform::AccessibilityClient& client, const MacOSComputerResolvedPageScroll& candidate,
                              const AccessibilityOwnProcess& own) {
  switch (candidate.method) {
    case Method::value:
      return writeAccessibilityAttribute(client, candidate.element, "AXValue",
                                         platform::AccessibilityValue::real(candidate.targetValue.value_or(0)), own);
    case Method::pageControl: return performAccessibilityAction(client, candidate.element, "AXPress", own);
    case Method::pageAction: return performAccessibilityAction(client, candidate.element, candidate.actionName, own);
  }
  return platform::accessibilityStatus(Error::failure);
}

InspectResult<std::optional<MacOSComputerScrollPosition>> candidatePosition(
    const MacOSComputerResolvedPageScroll& candidate, const MacOSComputerAccessibilityReader& reader) {
  if (!candidate.scrollBar) return std::optional<MacOSComputerScrollPosition>{};
  return MacOSComputerScrollPosition::read(*candidate.scrollBar, reader);
}

}  // namespace

double pageScrollBoundaryTolerance(const MacOSComputerScrollPosition& position) {
  return std::max(0.000001, 0.001 * (position.maximum - position.minimum));
}

double pageScrollMovementTolerance(const MacOSComputerScrollPosition& position) {
  return std::max(0.000001, 0.0001 * (position.maximum - position.minimum));
}

bool isAtPageScrollBoundary(const MacOSComputerScrollPosition& position, Direction direction) {
  const double tolerance = pageScrollBoundaryTolerance(position);
  return pagesTowardEnd(direction) ? position.value >= position.maximum - tolerance
                                   : position.value <= position.minimum + tolerance;
}

InspectResult<std::optional<platform::AccessibilityElement>> MacOSComputerAccessibilityPageScrolling::scrollBarElement(
    Direction direction, const platform::AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader) const {
  return MacOSComputerValuePageScroll::scrollBarElement(direction, element, reader);
}

InspectResult<std::vector<MacOSComputerResolvedPageScroll>> MacOSComputerAccessibilityPageScrolling::resolve(
    Direction direction, const platform::AccessibilityElement& element,
    const std::optional<platform::AccessibilityElement>& scrollBar, const MacOSComputerAccessibilityReader& reader) const {
  std::vector<MacOSComputerResolvedPageScroll> candidates;
  FOUNDATION_TRY(valueScroll, MacOSComputerValuePageScroll::make(direction, element, scrollBar, reader));
  if (valueScroll) {
    candidates.push_back({Method::value, valueScroll->scrollBar, valueScroll->scrollBar, {}, valueScroll->targetValue});
  }
  if (scrollBar) {
    FOUNDATION_TRY(pagePart, findScrollBarPageControl(*scrollBar, direction, reader));
    if (pagePart) candidates.push_back({Method::pageControl, *pagePart, scrollBar, {}, std::nullopt});
  }
  FOUNDATION_TRY(actions, reader.readActionNames(element, true));
  const auto action = pageActionName(direction);
  if (std::ranges::count(actions, action) > 0) {
    candidates.push_back({Method::pageAction, element, scrollBar, std::string(action), std::nullopt});
  }
  return candidates;
}

InspectResult<std::vector<Direction>> MacOSComputerAccessibilityPageScrolling::availableDirections(
    const platform::AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader) const {
  std::vector<Direction> directions;
  for (const auto direction : kDirections) {
    FOUNDATION_TRY(axes, reader.readScrollBars(element));
    if (!axes.empty() && std::ranges::count(axes, pageScrollAxis(direction)) == 0) continue;
    FOUNDATION_TRY(scrollBar, scrollBarElement(direction, element, reader));
    FOUNDATION_TRY(candidates, resolve(direction, element, scrollBar, reader));
    if (!candidates.empty()) directions.push_back(direction);
  }
  return directions;
}

// The page actions are read by resolve itself, which leaves out the disclosure actions the facts add.
InspectResult<std::vector<Direction>> MacOSComputerAccessibilityPageScrolling::resolvableDirections(
    const platform::AccessibilityElement& element, const std::vector<std::string>&,
    const MacOSComputerAccessibilityReader& reader) const {
  return availableDirections(element, reader);
}

std::expected<MacOSComputerPageScrollOutcome, ScrollFailure> MacOSComputerAccessibilityPageScrolling::perform(
    const std::vector<MacOSComputerResolvedPageScroll>& candidates, Direction direction,
    const MacOSComputerAccessibilityReader& reader) const {
  for (const auto& candidate : candidates) {
    const auto method = candidate.method;
    if (auto ready = reader.checkCancellationAndDeadline(); !ready) {
      return scrollFailure(ScrollFailure::Case::prerequisite, method, std::move(ready).error());
    }
    auto before = candidatePosition(candidate, reader);
    if (!before) return scrollFailure(ScrollFailure::Case::prerequisite, method, std::move(before).error());
    if (*before && isAtPageScrollBoundary(**before, direction)) {
      return MacOSComputerPageScrollOutcome{ComputerAccessibilityScrollOutcome::atBoundary, (*before)->value, method};
    }
    if (auto ready = reader.checkCancellationAndDeadline(); !ready) {
      return scrollFailure(ScrollFailure::Case::prerequisite, method, std::move(ready).error());
    }
    const auto status = performCandidate(*reader.client, candidate, own_);
    if (status != 0 && !pressMayHaveTaken(method, status)) {
      if (meansUnsupported(status)) continue;
      auto failure = scrollFailure(ScrollFailure::Case::operationFailed, method);
      failure.error().code = status;
      return failure;
    }
    auto after = awaitSettledPosition(candidate, *before, reader);
    if (!after) {
      // A task cancelled while the target settles was cancelled, not misread.
      const auto kind = after.error().kind == ComputerInspectFailure::Case::cancelled
                            ? ScrollFailure::Case::prerequisite
                            : ScrollFailure::Case::postActionObservationFailed;
      return scrollFailure(kind, method, std::move(after).error());
    }
    if (*before && *after &&
        std::abs((*after)->value - (*before)->value) > pageScrollMovementTolerance(**after)) {
      return MacOSComputerPageScrollOutcome{ComputerAccessibilityScrollOutcome::moved, (*after)->value, method};
    }
    return scrollFailure(ScrollFailure::Case::movementUnverified, method);
  }
  return scrollFailure(ScrollFailure::Case::unavailable, Method::pageAction);
}

InspectResult<std::optional<MacOSComputerScrollPosition>> MacOSComputerAccessibilityPageScrolling::awaitSettledPosition(
    const MacOSComputerResolvedPageScroll& candidate, const std::optional<MacOSComputerScrollPosition>& before,
    const MacOSComputerAccessibilityReader& reader) const {
  using Position = std::optional<MacOSComputerScrollPosition>;
  if (!before) return Position{};
  Position previous;
  int stablePolls = 0;
  for (int poll = 0; poll < kSettlePolls; ++poll) {
    // A cancelled pause ends early; the read after it reports the cancellation.
    (void)pause_.pause(kSettleInterval, reader.cancellation);
    FOUNDATION_TRY(current, candidatePosition(candidate, reader));
    const bool stable = previous && current &&
                        std::abs(current->value - previous->value) <= pageScrollMovementTolerance(*current) &&
                        std::abs(current->value - before->value) > pageScrollMovementTolerance(*current);
    stablePolls = stable ? stablePolls + 1 : 0;
    previous = current;
    if (stablePolls == 2) break;
  }
  return previous;
}

}  // namespace wayfern
