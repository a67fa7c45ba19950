#include "app/computer_use/element_visibility/element_accessibility_scroll.hpp"

#include <algorithm>
#include <cmath>

#include "app/computer_use/page_scroll/value_page_scroll.hpp"

namespace wayfern {

namespace {

using Attribute = ComputerAccessibilityAttribute;
using Direction = ComputerAccessibilityPageScrollDirection;
using Element = platform::AccessibilityElement;

// Value changes smaller than this leave the bar where it is.
constexpr double kValueTolerance = 1e-9;

// The element's bar of the axis when it is a scroll bar or a scroll area; nothing for other elements.
InspectResult<std::optional<Element>> ownScrollBar(const Element& element, Direction direction,
                                                   const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(role, reader.readAttributeValue(element, "AXRole", Attribute::role));
  if (role == std::optional<std::string>("AXScrollArea")) {
    return MacOSComputerValuePageScroll::scrollBarElement(direction, element, reader);
  }
  if (role != std::optional<std::string>("AXScrollBar")) return std::optional<Element>{};
  FOUNDATION_TRY(orientation, reader.readAttributeValue(element, "AXOrientation", Attribute::value));
  const bool vertical = pageScrollAxis(direction) == ComputerScrollAxis::vertical;
  if (orientation != std::optional<std::string>(vertical ? "AXVerticalOrientation" : "AXHorizontalOrientation")) {
    return std::optional<Element>{};
  }
  return std::optional(element);
}

InspectResult<std::optional<Element>> nearestScrollBar(const Element& element, Direction direction,
                                                       const MacOSComputerAccessibilityReader& reader) {
  std::optional<Element> current = element;
  for (int depth = 0; current && depth <= MacOSComputerElementAccessibilityScroll::kAncestorLimit; ++depth) {
    FOUNDATION_TRY(bar, ownScrollBar(*current, direction, reader));
    if (bar) return bar;
    FOUNDATION_TRY(role, reader.readAttributeValue(*current, "AXRole", Attribute::role));
    if (role == std::optional<std::string>("AXWindow")) break;
    FOUNDATION_TRY(parent, reader.copyElementAttribute(*current, "AXParent", Attribute::parent));
    current = std::move(parent);
  }
  return std::optional<Element>{};
}

}  // namespace

InspectResult<MacOSComputerElementAccessibilityScroll::Outcome> MacOSComputerElementAccessibilityScroll::scroll(
    const Element& element, Direction direction, double distance, const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(bar, nearestScrollBar(element, direction, reader));
  if (!bar) return Outcome::noScrollBar;
  FOUNDATION_TRY(position, MacOSComputerScrollPosition::read(*bar, reader));
  FOUNDATION_TRY(increment, readScrollNumber(*bar, "AXValueIncrement", reader));
  if (!position || !increment || !std::isfinite(*increment) || *increment < 0) return Outcome::noScrollBar;
  const double change = distance * *increment;
  const double wanted = std::clamp(position->value + (pagesTowardEnd(direction) ? change : -change), position->minimum,
                                   position->maximum);
  if (std::abs(wanted - position->value) < kValueTolerance) return Outcome::atEnd;
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  const auto written = reader.client->setAttributeValue(*bar, "AXValue", platform::AccessibilityValue::real(wanted));
  return written ? Outcome::moved : Outcome::writeRefused;
}

}  // namespace wayfern
