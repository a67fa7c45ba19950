#include "app/computer_use/text_selection_reveal/text_selection_reveal.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/computer_use/element_visibility/reveal_roles.hpp"
#include "app/computer_use/text_selection_reveal/scroll_bar_reads.hpp"

namespace wayfern {

namespace {

using Attribute = ComputerAccessibilityAttribute;
using Visibility = ComputerAccessibilityTextSelectionResult::Visibility;
using platform::AccessibilityElement;
using platform::AccessibilityError;
using platform::DesktopRect;

// One element of the chain from the text element up to its window, sheet, menu or popover.
struct SelectionAncestor {
  AccessibilityElement element;
  std::optional<std::string> role;
  std::vector<std::string> actions;  // read for groups only: the one role whose actions decide
  bool clips() const {
    const auto view = role ? std::optional<std::string_view>(*role) : std::nullopt;
    return isRevealStopRole(view) || isScrollContainer(view, actions);
  }
  bool isContainer() const {
    return isScrollContainer(role ? std::optional<std::string_view>(*role) : std::nullopt, actions);
  }
};

// The chain, or nothing when it has a gap, loops or runs past 64 elements without a boundary.
InspectResult<std::optional<std::vector<SelectionAncestor>>> readSelectionChain(
    const AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader) {
  std::vector<SelectionAncestor> chain;
  AccessibilityElement current = element;
  for (;;) {
    FOUNDATION_TRY(role, reader.readAttributeValue(current, "AXRole", Attribute::role));
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    SelectionAncestor ancestor{current, std::move(role), {}};
    if (ancestor.role == "AXGroup") {
      FOUNDATION_TRY(actions, reader.readActionNames(current, true));
      ancestor.actions = std::move(actions);
    }
    const bool boundary = isRevealStopRole(ancestor.role ? std::optional<std::string_view>(*ancestor.role) : std::nullopt);
    chain.push_back(std::move(ancestor));
    if (boundary) return chain;
    if (chain.size() >= MacOSComputerTextSelectionReveal::kLongestAncestorChain) return std::nullopt;
    FOUNDATION_TRY(parent, reader.copyElementAttribute(current, "AXParent", Attribute::parent));
    if (!parent) return std::nullopt;
    const bool repeated =
        std::ranges::any_of(chain, [&](const SelectionAncestor& known) { return known.element == *parent; });
    if (repeated) return std::nullopt;
    current = std::move(*parent);
  }
}

struct SelectionAxis {
  std::string_view scrollBarName;
  Attribute scrollBarAttribute;
  bool vertical;
};
constexpr SelectionAxis kSelectionAxes[] = {{"AXVerticalScrollBar", Attribute::verticalScrollBar, true},
                                            {"AXHorizontalScrollBar", Attribute::horizontalScrollBar, false}};

// How far the content must move along the axis for the selection to show, the start favoured.
std::optional<double> selectionShift(const DesktopRect& selection, const DesktopRect& container, bool vertical) {
  const double sMin = vertical ? selection.y : selection.x;
  const double sMax = vertical ? selection.maxY() : selection.maxX();
  const double cMin = vertical ? container.y : container.x;
  const double cMax = vertical ? container.maxY() : container.maxX();
  if (sMin < cMin) return sMin - cMin;
  if (sMax > cMax) return std::min(sMin - cMin, sMax - cMax);
  return std::nullopt;
}

}  // namespace

bool rectangleContains(const std::optional<DesktopRect>& outer, const DesktopRect& inner) {
  return outer && outer->contains(inner);
}

InspectResult<std::optional<DesktopRect>> selectionBounds(const AccessibilityElement& element, std::int64_t location,
                                                          std::int64_t length,
                                                          const MacOSComputerAccessibilityReader& reader) {
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  if (location < 0 || length < 0) return std::unexpected(reader.valueInvalid(Attribute::textRangeBounds));
  const auto range = platform::AccessibilityValue::range({location, length});
  const auto bounds = reader.client->copyParameterizedAttributeValue(element, "AXBoundsForRange", range);
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  if (!bounds) {
    switch (bounds.error()) {
      case AccessibilityError::parameterizedAttributeUnsupported:
      case AccessibilityError::noValue:
      case AccessibilityError::notImplemented:
      case AccessibilityError::actionUnsupported:
      case AccessibilityError::attributeUnsupported:
      case AccessibilityError::failure: return std::nullopt;
      default: return std::unexpected(reader.readFailed(Attribute::textRangeBounds, accessibilityStatus(bounds.error())));
    }
  }
  using Kind = platform::AccessibilityValueKind;
  if (bounds->kind() != Kind::point && bounds->kind() != Kind::size && bounds->kind() != Kind::rect &&
      bounds->kind() != Kind::range) {
    return std::unexpected(reader.valueInvalid(Attribute::textRangeBounds));
  }
  const auto* rect = bounds->as<DesktopRect>();
  if (rect == nullptr || !std::isfinite(rect->x) || !std::isfinite(rect->y) || !std::isfinite(rect->width) ||
      !std::isfinite(rect->height) || !(rect->height > 0)) {
    return std::nullopt;
  }
  return *rect;
}

InspectResult<MacOSComputerTextRangeReveal> MacOSComputerTextSelectionReveal::revealTextSelection(
    std::int64_t location, std::int64_t length, const AccessibilityElement& element,
    const MacOSComputerAccessibilityReader& reader) const {
  FOUNDATION_TRY(initial, selectionBounds(element, location, length, reader));
  if (!initial) return MacOSComputerTextRangeReveal{Visibility::unknown, false};
  FOUNDATION_TRY(read, readSelectionChain(element, reader));
  if (!read) return MacOSComputerTextRangeReveal{Visibility::unknown, false};
  const auto& chain = *read;
  bool submitted = false;
  bool scrollBarWritten = false;
  DesktopRect latest = *initial;

  for (const auto& ancestor : chain) {
    if (!ancestor.isContainer()) continue;
    FOUNDATION_TRY(frame, reader.readFrame(ancestor.element));
    if (!frame || rectangleContains(frame, latest)) continue;
    for (const auto& axis : kSelectionAxes) {
      FOUNDATION_TRY(bounds, selectionBounds(element, location, length, reader));
      FOUNDATION_TRY(container, reader.readFrame(ancestor.element));
      if (!bounds || !container) return MacOSComputerTextRangeReveal{Visibility::unknown, submitted};
      latest = *bounds;
      const auto shift = selectionShift(*bounds, *container, axis.vertical);
      if (!shift || *shift == 0) continue;
      FOUNDATION_TRY(barValue, reader.copyAttributeValue(ancestor.element, axis.scrollBarName, axis.scrollBarAttribute, false));
      if (!barValue) continue;
      const auto* bar = barValue->as<AccessibilityElement>();
      if (bar == nullptr) {
        if (!reader.recordUnavailable(ancestor.element, axis.scrollBarAttribute)) {
          return std::unexpected(reader.valueInvalid(axis.scrollBarAttribute));
        }
        continue;
      }
      FOUNDATION_TRY(settable, reader.isAttributeSettable(*bar, "AXValue", Attribute::valueSettable));
      if (!settable) continue;
      FOUNDATION_TRY(position, readScrollPosition(*bar, reader));
      if (!position) continue;
      FOUNDATION_TRY(contentLength, readContentsLength(ancestor.element, axis.vertical, reader));
      if (!contentLength) continue;
      const double scrollable = *contentLength - (axis.vertical ? container->height : container->width);
      if (!(scrollable > 0)) continue;
      const double moved = std::clamp(position->value + *shift / scrollable * (position->maximum - position->minimum),
                                      position->minimum, position->maximum);
      if (!std::isfinite(moved) || moved == position->value) continue;
      COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
      const auto status =
          writeAccessibilityAttribute(*reader.client, *bar, "AXValue", platform::AccessibilityValue::real(moved), own_);
      if (status != 0) return std::unexpected(reader.readFailed(Attribute::scrollToVisible, status));
      submitted = true;
      scrollBarWritten = true;
    }
  }

  if (!scrollBarWritten) {
    FOUNDATION_TRY(bounds, selectionBounds(element, location, length, reader));
    for (const auto& ancestor : chain) {
      if (!bounds) break;
      if (!ancestor.clips()) continue;
      FOUNDATION_TRY(frame, reader.readFrame(ancestor.element));
      if (!frame || rectangleContains(frame, *bounds)) continue;
      FOUNDATION_TRY(attributeSettable, reader.isAttributeSettable(element, kScrollToVisible, Attribute::scrollToVisible));
      if (attributeSettable) {
        COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
        const auto status = writeAccessibilityAttribute(*reader.client, element, kScrollToVisible,
                                                        platform::AccessibilityValue::boolean(true), own_);
        if (status != 0) return std::unexpected(reader.readFailed(Attribute::scrollToVisible, status));
        submitted = true;
      } else {
        FOUNDATION_TRY(actions, reader.readActionNames(element, true));
        if (offersAction(actions, kScrollToVisible)) {
          COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
          const auto status = performAccessibilityAction(*reader.client, element, kScrollToVisible, own_);
          // Answered: the application took the request, whether or not it could carry it out.
          if (status != 0 && status != accessibilityStatus(AccessibilityError::attributeUnsupported) &&
              status != accessibilityStatus(AccessibilityError::cannotComplete)) {
            return std::unexpected(reader.readFailed(Attribute::scrollToVisible, status));
          }
          submitted = true;
        }
      }
      break;
    }
  }

  // Containers that do not overlap leave an empty rectangle, which holds no selection.
  std::optional<DesktopRect> visible;
  for (const auto& ancestor : chain) {
    if (!ancestor.clips()) continue;
    FOUNDATION_TRY(frame, reader.readFrame(ancestor.element));
    if (frame) visible = visible ? visible->intersection(*frame) : *frame;
  }
  FOUNDATION_TRY(finalBounds, selectionBounds(element, location, length, reader));
  if (!finalBounds) return MacOSComputerTextRangeReveal{Visibility::unknown, submitted};
  return MacOSComputerTextRangeReveal{rectangleContains(visible, *finalBounds) ? Visibility::visible : Visibility::offscreen,
                                      submitted};
}

}  // namespace wayfern
