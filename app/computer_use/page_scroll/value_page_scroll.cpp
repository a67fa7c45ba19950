#include "app/computer_use/page_scroll/value_page_scroll.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/computer_use/accessibility_reader/accessibility_value_rendering.hpp"

namespace wayfern {

namespace {

using Direction = ComputerAccessibilityPageScrollDirection;
using Attribute = ComputerAccessibilityAttribute;

// The frame of one content child, when its position and size are finite and it has an area.
InspectResult<std::optional<platform::DesktopRect>> contentFrame(const platform::AccessibilityElement& child,
                                                                 const MacOSComputerAccessibilityReader& reader) {
  using Frame = std::optional<platform::DesktopRect>;
  FOUNDATION_TRY(position, reader.copyGeometryValue(child, "AXPosition", Attribute::position));
  FOUNDATION_TRY(size, reader.copyGeometryValue(child, "AXSize", Attribute::size));
  const auto* point = position ? position->as<platform::DesktopPoint>() : nullptr;
  const auto* extent = size ? size->as<platform::AccessibilitySize>() : nullptr;
  if (position && point == nullptr) (void)reader.recordUnavailable(child, Attribute::position);
  if (size && extent == nullptr) (void)reader.recordUnavailable(child, Attribute::size);
  if (point == nullptr || extent == nullptr) return Frame{};
  const platform::DesktopRect frame{point->x, point->y, extent->width, extent->height};
  const bool finite = std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.width) &&
                      std::isfinite(frame.height);
  if (!finite || frame.width <= 0 || frame.height <= 0) return Frame{};
  return Frame(frame);
}

}  // namespace

bool pagesTowardEnd(Direction direction) { return direction == Direction::down || direction == Direction::right; }

ComputerScrollAxis pageScrollAxis(Direction direction) {
  return direction == Direction::up || direction == Direction::down ? ComputerScrollAxis::vertical
                                                                     : ComputerScrollAxis::horizontal;
}

InspectResult<std::optional<platform::AccessibilityElement>> MacOSComputerValuePageScroll::scrollBarElement(
    Direction direction, const platform::AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader) {
  if (pageScrollAxis(direction) == ComputerScrollAxis::vertical) {
    return reader.copyElementAttribute(element, "AXVerticalScrollBar", Attribute::verticalScrollBar);
  }
  return reader.copyElementAttribute(element, "AXHorizontalScrollBar", Attribute::horizontalScrollBar);
}

std::optional<double> pageScrollTargetValue(Direction direction, const MacOSComputerScrollPosition& position,
                                            double viewport, double content) {
  const double overflow = content - viewport;
  if (!(viewport > 0) || !(overflow > 0)) return std::nullopt;
  const double range = position.maximum - position.minimum;
  const double step = std::min(range * viewport * 0.8 / overflow, range);
  const double target = pagesTowardEnd(direction) ? position.value + step : position.value - step;
  return std::clamp(target, position.minimum, position.maximum);
}

InspectResult<std::optional<MacOSComputerValuePageScroll>> MacOSComputerValuePageScroll::make(
    Direction direction, const platform::AccessibilityElement& element,
    const std::optional<platform::AccessibilityElement>& scrollBar, const MacOSComputerAccessibilityReader& reader) {
  using Made = std::optional<MacOSComputerValuePageScroll>;
  if (!scrollBar) return Made{};
  FOUNDATION_TRY(settable, reader.isAttributeSettable(*scrollBar, "AXValue", Attribute::valueSettable));
  if (!settable) return Made{};
  FOUNDATION_TRY(position, MacOSComputerScrollPosition::read(*scrollBar, reader));
  if (!position) return Made{};
  FOUNDATION_TRY(frame, reader.readFrame(element));
  if (!frame) return Made{};
  FOUNDATION_TRY(content, readContentsWithFrames(element, direction, reader));
  if (!content) return Made{};
  const double viewport = pageScrollAxis(direction) == ComputerScrollAxis::vertical ? frame->height : frame->width;
  const auto target = pageScrollTargetValue(direction, *position, viewport, *content);
  if (!target) return Made{};
  return Made(MacOSComputerValuePageScroll{*scrollBar, *position, *target});
}

InspectResult<std::optional<double>> readContentsWithFrames(const platform::AccessibilityElement& element,
                                                            Direction direction,
                                                            const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(contents, reader.copyAttributeValue(element, "AXContents", Attribute::children, false));
  std::vector<platform::AccessibilityElement> children;
  if (contents) {
    if (const auto* single = contents->as<platform::AccessibilityElement>()) {
      children.push_back(*single);
    } else if (auto listed = contents->elementArray()) {
      children = std::move(*listed);
    }
  }
  std::optional<double> largest;
  const bool vertical = pageScrollAxis(direction) == ComputerScrollAxis::vertical;
  for (const auto& child : children) {
    FOUNDATION_TRY(frame, contentFrame(child, reader));
    if (!frame) continue;
    const double extent = vertical ? frame->height : frame->width;
    largest = std::max(largest.value_or(extent), extent);
  }
  return largest;
}

InspectResult<std::optional<platform::AccessibilityElement>> findScrollBarPageControl(
    const platform::AccessibilityElement& scrollBar, Direction direction, const MacOSComputerAccessibilityReader& reader) {
  using Found = std::optional<platform::AccessibilityElement>;
  const std::string_view wanted = pagesTowardEnd(direction) ? "AXIncrementPage" : "AXDecrementPage";
  FOUNDATION_TRY(children, reader.readVisibleChildren(scrollBar));
  for (const auto& child : children.children) {
    auto subrole = reader.copyAttributeValue(child.element, "AXSubrole", Attribute::subrole, false);
    if (!subrole) {
      if (subrole.error().kind == ComputerInspectFailure::Case::accessibilityReadFailed &&
          subrole.error().code == AccessibilityFailureCode::Case::illegalArgument) {
        continue;
      }
      return std::unexpected(std::move(subrole).error());
    }
    if (!*subrole) continue;
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    if (const auto text = accessibilityScalarValueText(**subrole)) {
      if (*text == wanted) return Found(child.element);
      continue;
    }
    if (!accessibilityStructuredValueJSON(**subrole)) (void)reader.recordUnavailable(child.element, Attribute::subrole);
  }
  return Found{};
}

}  // namespace wayfern
