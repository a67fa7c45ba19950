#include "app/computer_use/element_visibility/element_visibility_preparer.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/computer_use/accessibility_reader/not_drawn_placement.hpp"
#include "app/computer_use/element_visibility/element_accessibility_scroll.hpp"
#include "app/computer_use/element_visibility/element_clipping.hpp"
#include "app/computer_use/element_visibility/reveal_roles.hpp"

namespace wayfern {

namespace {

using Attribute = ComputerAccessibilityAttribute;
using Direction = ComputerAccessibilityPageScrollDirection;
using Outcome = MacOSComputerElementAccessibilityScroll::Outcome;
using Operation = MacOSComputerElementRevealPlan::Operation;
using platform::AccessibilityElement;
using platform::DesktopRect;

bool isDrawn(const std::optional<DesktopRect>& frame) {
  return frame && frame->width > 0 && frame->height > 0 && !isNotDrawnOrigin({frame->x, frame->y});
}

bool showsIn(const std::optional<DesktopRect>& frame, const DesktopRect& area) {
  return isDrawn(frame) && MacOSComputerElementClipping::of(*frame, area).shows();
}

double centreX(const DesktopRect& rect) { return rect.x + rect.width / 2; }
double centreY(const DesktopRect& rect) { return rect.y + rect.height / 2; }

std::optional<std::string_view> roleView(const std::optional<std::string>& role) {
  return role ? std::optional<std::string_view>(*role) : std::nullopt;
}

// Where a list's row or cell lies while it is not drawn: counted from the drawn items of its role beside
// it, which give where the list stands and how far one index moves it (a row, or a row's share for a
// table's cells); nothing for other elements or a list with nothing drawn.
InspectResult<std::optional<DesktopRect>> placedByIndex(const AccessibilityElement& element,
                                                        const MacOSComputerAccessibilityReader& reader) {
  const std::optional<DesktopRect> none;
  FOUNDATION_TRY(role, reader.readAttributeValue(element, "AXRole", Attribute::role));
  if (role != std::optional<std::string>("AXRow") && role != std::optional<std::string>("AXCell")) return none;
  FOUNDATION_TRY(list, reader.copyElementAttribute(element, "AXParent", Attribute::parent));
  if (!list) return none;
  FOUNDATION_TRY(siblings, reader.readVisibleChildren(*list));
  const auto at = std::ranges::find(siblings.children, element, &MacOSComputerIndexedChild::element);
  if (at == siblings.children.end()) return none;
  struct Placed {
    std::int64_t index;
    DesktopRect frame;
  };
  std::vector<Placed> drawn;
  for (const auto& sibling : siblings.children) {
    if (sibling.visibilityEvidence != MacOSComputerChildVisibilityEvidence::visibleChildren) continue;
    FOUNDATION_TRY(siblingRole, reader.readAttributeValue(sibling.element, "AXRole", Attribute::role));
    if (siblingRole != role) continue;
    FOUNDATION_TRY(frame, reader.readFrame(sibling.element));
    if (isDrawn(frame)) drawn.push_back({sibling.index, *frame});
  }
  if (drawn.empty()) return none;
  const auto& first = drawn.front();
  const auto& last = drawn.back();
  const double step = last.index > first.index && last.frame.y > first.frame.y
                          ? (last.frame.y - first.frame.y) / static_cast<double>(last.index - first.index)
                          : first.frame.height;
  const auto& anchor = at->index < first.index ? first : last;
  const double y = anchor.frame.y + static_cast<double>(at->index - anchor.index) * step;
  return std::optional(DesktopRect{anchor.frame.x, y, anchor.frame.width, anchor.frame.height});
}

// Scrolls the axes along which `place` does not show in the area until it stands in the area's middle;
// false when nothing moved.
InspectResult<bool> scrollToward(const AccessibilityElement& element, const DesktopRect& place, const DesktopRect& area,
                                 const MacOSComputerAccessibilityReader& reader) {
  bool moved = false;
  const auto along = [&](double distance, Direction forward, Direction back) -> InspectResult<void> {
    FOUNDATION_TRY(outcome, MacOSComputerElementAccessibilityScroll::scroll(element, distance > 0 ? forward : back,
                                                                            std::abs(distance), reader));
    moved = moved || outcome == Outcome::moved;
    return {};
  };
  const auto clipping = MacOSComputerElementClipping::of(place, area);
  if (clipping.scrollsVertically) COMPUTER_INSPECT_CHECK(along(centreY(place) - centreY(area), Direction::down, Direction::up));
  if (clipping.scrollsHorizontally) {
    COMPUTER_INSPECT_CHECK(along(centreX(place) - centreX(area), Direction::right, Direction::left));
  }
  return moved;
}

// Where a click on the element can land once its area cannot move it further: its part inside the area.
std::optional<DesktopRect> shownPart(const std::optional<DesktopRect>& frame, const DesktopRect& area) {
  if (!isDrawn(frame)) return std::nullopt;
  return MacOSComputerElementClipping::of(*frame, area).visiblePart;
}

}  // namespace

InspectResult<std::optional<DesktopRect>> MacOSComputerElementVisibilityPreparer::prepare(
    const AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader) const {
  FOUNDATION_TRY(frame, reader.readFrame(element));
  FOUNDATION_TRY(ancestors, collectAncestors(element, reader));
  // The nearest scroll area holding the element is the one that clips it and the one that moves.
  std::optional<ScrollArea> area;
  for (std::size_t index = 1; index < ancestors.size() && !area; ++index) {
    if (ancestors[index].capability.role != "AXScrollArea") continue;
    FOUNDATION_TRY(areaFrame, reader.readFrame(ancestors[index].element));
    if (!isDrawn(areaFrame)) break;
    area = ScrollArea{index, *areaFrame};
  }
  if (!area) return frame;
  if (showsIn(frame, area->frame)) return shownPart(frame, area->frame);

  std::vector<MacOSComputerElementRevealPlan::Capability> capabilities;
  capabilities.reserve(ancestors.size());
  for (const auto& ancestor : ancestors) capabilities.push_back(ancestor.capability);
  auto steps = MacOSComputerElementRevealPlan::plan(capabilities);
  while (!steps.empty()) {
    const auto step = steps.front();
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    if (step.operation == Operation::geometry) {
      // Only the nearest scroll area moves: the element shows once it shows there.
      if (step.ancestorIndex == area->ancestorIndex) return scrollArea(element, frame, area->frame, reader);
      steps.erase(steps.begin());
      continue;
    }
    FOUNDATION_TRY(took, carryOut(step, ancestors.at(step.ancestorIndex), reader));
    if (took) {
      FOUNDATION_TRY(after, settled(element, frame, reader));
      frame = after;
      if (showsIn(frame, area->frame)) return shownPart(frame, area->frame);
    }
    steps = MacOSComputerElementRevealPlan::fallThrough(capabilities, step);
  }
  return shownPart(frame, area->frame);
}

InspectResult<bool> MacOSComputerElementVisibilityPreparer::carryOut(const MacOSComputerElementRevealPlan::Step& step,
                                                                     const Ancestor& ancestor,
                                                                     const MacOSComputerAccessibilityReader& reader) const {
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  if (step.operation == Operation::action) {
    const auto status = performAccessibilityAction(*reader.client, ancestor.element, kScrollToVisible, own_);
    if (status == 0) return true;
    // A toolkit that cannot scroll this way (GTK), or has nothing to do, leaves it to the next step.
    using Error = platform::AccessibilityError;
    if (status == accessibilityStatus(Error::cannotComplete) || status == accessibilityStatus(Error::attributeUnsupported)) {
      return false;
    }
    return std::unexpected(reader.readFailed(Attribute::scrollToVisible, status));
  }
  const auto status = writeAccessibilityAttribute(*reader.client, ancestor.element, kScrollToVisible,
                                                  platform::AccessibilityValue::boolean(true), own_);
  if (status != 0) return std::unexpected(reader.readFailed(Attribute::scrollToVisible, status));
  return true;
}

InspectResult<std::optional<DesktopRect>> MacOSComputerElementVisibilityPreparer::scrollArea(
    const AccessibilityElement& element, std::optional<DesktopRect> frame, const DesktopRect& area,
    const MacOSComputerAccessibilityReader& reader) const {
  for (int attempt = 0;; ++attempt) {
    if (showsIn(frame, area) || attempt == kAttempts) return shownPart(frame, area);
    auto place = isDrawn(frame) ? frame : std::nullopt;
    if (!place) {
      FOUNDATION_TRY(placed, placedByIndex(element, reader));
      place = placed;
    }
    if (!place) return std::optional<DesktopRect>{};
    FOUNDATION_TRY(moved, scrollToward(element, *place, area, reader));
    if (!moved) return shownPart(frame, area);
    FOUNDATION_TRY(after, settled(element, frame, reader));
    frame = after;
  }
}

InspectResult<std::optional<DesktopRect>> MacOSComputerElementVisibilityPreparer::settled(
    const AccessibilityElement& element, const std::optional<DesktopRect>& before,
    const MacOSComputerAccessibilityReader& reader) const {
  const auto until = reader.clock->now() + kSettleWindow;
  for (;;) {
    FOUNDATION_TRY(frame, reader.readFrame(element));
    if (frame != before || reader.clock->now() >= until) return frame;
    if (!pause_.pause(kSettlePollInterval, reader.cancellation)) {
      return std::unexpected(reader.failure(ComputerInspectFailure::Case::cancelled));
    }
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

}  // namespace wayfern
