#include "app/computer_use/element_visibility/element_visibility_preparer.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "app/computer_use/element_visibility/reveal_roles.hpp"

namespace wayfern {

namespace {

using Attribute = ComputerAccessibilityAttribute;
using platform::AccessibilityElement;
using platform::DesktopRect;
using Operation = MacOSComputerElementRevealPlan::Operation;

constexpr std::string_view kMakeScreenRectVisible = "AXMakeScreenRectVisible";

bool isEmptyRect(const DesktopRect& rect) { return !(rect.width > 0) || !(rect.height > 0); }

bool isFiniteRect(const DesktopRect& rect) {
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

// Half open, as a pointer lands: a point on the far edge lies outside, and an empty clip holds nothing.
bool clipHoldsCentreOf(const DesktopRect& clip, const DesktopRect& frame) {
  const double x = frame.x + frame.width / 2;
  const double y = frame.y + frame.height / 2;
  return x >= clip.x && x < clip.maxX() && y >= clip.y && y < clip.maxY();
}

std::optional<std::string_view> roleView(const std::optional<std::string>& role) {
  return role ? std::optional<std::string_view>(*role) : std::nullopt;
}

// Reads the role and, for a group (the one role whose actions decide), its actions.
struct ScrollContainerProbe {
  std::optional<std::string> role;
  std::vector<std::string> actions;
  bool isStop() const { return isRevealStopRole(roleView(role)); }
  bool isContainer() const { return isScrollContainer(roleView(role), actions); }
};

InspectResult<ScrollContainerProbe> probeScrollContainer(const AccessibilityElement& element,
                                                         const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(role, reader.readAttributeValue(element, "AXRole", Attribute::role));
  ScrollContainerProbe probe{std::move(role), {}};
  if (probe.role == "AXGroup") {
    FOUNDATION_TRY(actions, reader.readActionNames(element, true));
    probe.actions = std::move(actions);
  }
  return probe;
}

std::optional<double> numberOf(const platform::AccessibilityValue& value) {
  if (const auto* real = value.as<double>()) return *real;
  if (const auto* integer = value.as<std::int64_t>()) return static_cast<double>(*integer);
  return std::nullopt;
}

struct ScrollBarAxis {
  std::string_view attributeName;
  Attribute attribute;
  bool vertical;
};
constexpr ScrollBarAxis kScrollBarAxes[] = {{"AXVerticalScrollBar", Attribute::verticalScrollBar, true},
                                            {"AXHorizontalScrollBar", Attribute::horizontalScrollBar, false}};

}  // namespace

InspectResult<std::optional<DesktopRect>> MacOSComputerElementVisibilityPreparer::prepare(
    const AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader,
    std::int64_t& mutationCounter) const {
  FOUNDATION_TRY(frame, reader.readFrame(element));
  if (!frame || isEmptyRect(*frame)) return std::nullopt;
  FOUNDATION_TRY(clip, ancestorClipRect(element, reader));
  if (clip && clipHoldsCentreOf(*clip, *frame)) return frame;
  const std::int64_t startCount = mutationCounter;
  FOUNDATION_TRY(measured, carryOutPlan(element, reader, mutationCounter));
  if (!measured) return std::nullopt;
  return settle(element, reader, startCount, mutationCounter);
}

InspectResult<bool> MacOSComputerElementVisibilityPreparer::carryOutPlan(
    const AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader,
    std::int64_t& mutationCounter) const {
  FOUNDATION_TRY(ancestors, collectAncestors(element, reader));
  std::vector<MacOSComputerElementRevealPlan::Capability> capabilities;
  capabilities.reserve(ancestors.size());
  for (const auto& ancestor : ancestors) capabilities.push_back(ancestor.capability);
  for (const auto& step : MacOSComputerElementRevealPlan::plan(capabilities)) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    const auto& ancestor = ancestors.at(step.ancestorIndex);
    if (step.operation == Operation::geometry) {
      FOUNDATION_TRY(present, reader.readFrame(element));
      if (!present || isEmptyRect(*present)) return false;
      COMPUTER_INSPECT_CHECK(revealByGeometry(element, ancestor.element, reader, mutationCounter, *present));
      continue;
    }
    COMPUTER_INSPECT_CHECK(carryOut(step, ancestor, reader, mutationCounter));
  }
  return true;
}

InspectResult<void> MacOSComputerElementVisibilityPreparer::carryOut(const MacOSComputerElementRevealPlan::Step& step,
                                                                     const Ancestor& ancestor,
                                                                     const MacOSComputerAccessibilityReader& reader,
                                                                     std::int64_t& mutationCounter) const {
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  ++mutationCounter;
  if (step.operation == Operation::action) {
    const auto status = performAccessibilityAction(*reader.client, ancestor.element, kScrollToVisible, own_);
    // An application that cannot scroll this way, or has nothing to do, leaves it to the next step.
    using Error = platform::AccessibilityError;
    if (status == 0 || status == accessibilityStatus(Error::cannotComplete) ||
        status == accessibilityStatus(Error::attributeUnsupported)) {
      return {};
    }
    return std::unexpected(reader.readFailed(Attribute::scrollToVisible, status));
  }
  const auto status = writeAccessibilityAttribute(*reader.client, ancestor.element, kScrollToVisible,
                                                  platform::AccessibilityValue::boolean(true), own_);
  if (status != 0) return std::unexpected(reader.readFailed(Attribute::scrollToVisible, status));
  return {};
}

InspectResult<std::optional<DesktopRect>> MacOSComputerElementVisibilityPreparer::settle(
    const AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader, std::int64_t startCount,
    const std::int64_t& mutationCounter) const {
  const auto settleDeadline = reader.clock->now() + kSettleWindow;
  for (;;) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    FOUNDATION_TRY(frame, reader.readFrame(element));
    if (frame) {
      FOUNDATION_TRY(clip, ancestorClipRect(element, reader));
      if (clip && clipHoldsCentreOf(*clip, *frame)) return frame;
    }
    // Nothing written: nothing will move.
    if (mutationCounter == startCount || reader.clock->now() >= settleDeadline) return std::nullopt;
    if (!pause_.pause(kSettlePollInterval, reader.cancellation)) {
      return std::unexpected(reader.failure(ComputerInspectFailure::Case::cancelled));
    }
  }
}

InspectResult<std::optional<DesktopRect>> MacOSComputerElementVisibilityPreparer::ancestorClipRect(
    const AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader) {
  std::vector<AccessibilityElement> seen;
  std::optional<DesktopRect> clip;
  AccessibilityElement current = element;
  for (;;) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    if (std::ranges::find(seen, current) != seen.end()) return std::nullopt;
    seen.push_back(current);
    FOUNDATION_TRY(probe, probeScrollContainer(current, reader));
    if (probe.isStop() || probe.isContainer()) {
      FOUNDATION_TRY(frame, reader.readFrame(current));
      if (!frame) return std::nullopt;
      clip = clip ? clip->intersection(*frame) : *frame;
      if (isEmptyRect(*clip)) return clip;
    }
    if (probe.isStop()) return clip;
    FOUNDATION_TRY(parent, reader.copyElementAttribute(current, "AXParent", Attribute::parent));
    if (!parent || seen.size() >= kLongestParentChain) return std::nullopt;
    current = std::move(*parent);
  }
}

InspectResult<std::vector<MacOSComputerElementVisibilityPreparer::Ancestor>>
MacOSComputerElementVisibilityPreparer::collectAncestors(const AccessibilityElement& element,
                                                         const MacOSComputerAccessibilityReader& reader) {
  std::vector<Ancestor> ancestors;
  AccessibilityElement current = element;
  for (;;) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    const bool repeated = std::ranges::any_of(ancestors, [&](const Ancestor& known) { return known.element == current; });
    if (repeated) return std::unexpected(reader.valueInvalid(Attribute::parent));
    FOUNDATION_TRY(role, reader.readAttributeValue(current, "AXRole", Attribute::role));
    FOUNDATION_TRY(actions, reader.readActionNames(current, true));
    bool cellAttributeSettable = false;
    if (role == "AXCell" && !offersAction(actions, kScrollToVisible)) {
      FOUNDATION_TRY(settable, reader.isAttributeSettable(current, kScrollToVisible, Attribute::scrollToVisible));
      cellAttributeSettable = settable;
    }
    const bool stop = isRevealStopRole(roleView(role));
    ancestors.push_back({current, {std::move(role), std::move(actions), cellAttributeSettable}});
    if (stop) return ancestors;
    FOUNDATION_TRY(parent, reader.copyElementAttribute(current, "AXParent", Attribute::parent));
    if (!parent || ancestors.size() >= kLongestParentChain) {
      return std::unexpected(reader.valueInvalid(Attribute::parent));
    }
    current = std::move(*parent);
  }
}

InspectResult<std::optional<DesktopRect>> MacOSComputerElementVisibilityPreparer::contentBounds(
    const AccessibilityElement& container, const MacOSComputerAccessibilityReader& reader) {
  std::vector<AccessibilityElement> stack;
  const auto pushChildren = [&](const AccessibilityElement& parent) -> InspectResult<bool> {
    FOUNDATION_TRY(selection, reader.readVisibleChildren(parent));
    if (selection.incomplete) return false;
    for (const auto& child : selection.children) stack.push_back(child.element);
    return true;
  };
  FOUNDATION_TRY(complete, pushChildren(container));
  if (!complete) return std::nullopt;
  std::unordered_set<AccessibilityElement> visited;
  std::optional<DesktopRect> bounds;
  while (!stack.empty()) {
    const auto current = std::move(stack.back());
    stack.pop_back();
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    if (visited.contains(current)) continue;
    if (visited.size() >= kMostContentElements) return std::nullopt;
    visited.insert(current);
    FOUNDATION_TRY(probe, probeScrollContainer(current, reader));
    if (probe.role == "AXScrollBar") continue;
    FOUNDATION_TRY(frame, reader.readFrame(current));
    if (frame && !isEmptyRect(*frame)) {
      bounds = bounds ? DesktopRect{std::min(bounds->x, frame->x), std::min(bounds->y, frame->y),
                                    std::max(bounds->maxX(), frame->maxX()) - std::min(bounds->x, frame->x),
                                    std::max(bounds->maxY(), frame->maxY()) - std::min(bounds->y, frame->y)}
                      : *frame;
    }
    // A nested scroll container's content moves with its own scroll bars, not with this one's.
    if (probe.isContainer()) continue;
    FOUNDATION_TRY(childrenComplete, pushChildren(current));
    if (!childrenComplete) return std::nullopt;
  }
  return bounds;
}

InspectResult<void> MacOSComputerElementVisibilityPreparer::revealByGeometry(
    const AccessibilityElement& element, const AccessibilityElement& container,
    const MacOSComputerAccessibilityReader& reader, std::int64_t& mutationCounter,
    const DesktopRect& targetFrame) const {
  FOUNDATION_TRY(containerFrame, reader.readFrame(container));
  if (!containerFrame || isEmptyRect(*containerFrame) || !isFiniteRect(targetFrame) || isEmptyRect(targetFrame) ||
      containerFrame->contains(targetFrame)) {
    return {};
  }
  const std::int64_t startCount = mutationCounter;
  for (const auto& axis : kScrollBarAxes) {
    FOUNDATION_TRY(barValue, reader.copyAttributeValue(container, axis.attributeName, axis.attribute, false));
    if (!barValue) continue;
    const auto* bar = barValue->as<AccessibilityElement>();
    if (bar == nullptr) {
      if (!reader.recordUnavailable(container, axis.attribute)) {
        return std::unexpected(reader.valueInvalid(axis.attribute));
      }
      continue;
    }
    FOUNDATION_TRY(settable, reader.isAttributeSettable(*bar, "AXValue", Attribute::valueSettable));
    if (!settable) continue;
    FOUNDATION_TRY(elementFrame, reader.readFrame(element));
    FOUNDATION_TRY(presentContainer, reader.readFrame(container));
    FOUNDATION_TRY(content, contentBounds(container, reader));
    if (!elementFrame || !presentContainer || !content || isEmptyRect(*content)) continue;
    FOUNDATION_TRY(value, reader.copyAttributeValue(*bar, "AXValue", Attribute::value, false));
    const std::optional<double> current = value ? numberOf(*value) : std::nullopt;
    const auto fraction =
        axis.vertical
            ? MacOSComputerElementRevealPlan::scrollFraction(current, elementFrame->y, elementFrame->maxY(),
                                                             presentContainer->y, presentContainer->maxY(),
                                                             content->y, content->maxY())
            : MacOSComputerElementRevealPlan::scrollFraction(current, elementFrame->x, elementFrame->maxX(),
                                                             presentContainer->x, presentContainer->maxX(),
                                                             content->x, content->maxX());
    if (!fraction) continue;
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    ++mutationCounter;
    const auto status =
        writeAccessibilityAttribute(*reader.client, *bar, "AXValue", platform::AccessibilityValue::real(*fraction), own_);
    if (status != 0) return std::unexpected(reader.readFailed(Attribute::scrollToVisible, status));
  }
  if (mutationCounter != startCount) return {};
  FOUNDATION_TRY(rectSettable, reader.isAttributeSettable(container, kMakeScreenRectVisible, Attribute::scrollToVisible));
  if (!rectSettable) return {};
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  ++mutationCounter;
  const auto status = writeAccessibilityAttribute(*reader.client, container, kMakeScreenRectVisible,
                                                  platform::AccessibilityValue::rect(targetFrame), own_);
  if (status != 0) return std::unexpected(reader.readFailed(Attribute::scrollToVisible, status));
  return {};
}

}  // namespace wayfern
