#pragma once
// Paging by writing the scroll bar: the scroll bar of a direction's axis, the page its value moves by
// (eight tenths of the viewport, measured against the tallest or widest content), and the page part of a
// scroll bar that a press pages by. Blocks until the target answers: call it on the blocking executor.
#include <optional>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/page_scroll/scroll_position.hpp"
#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"

namespace wayfern {

struct MacOSComputerValuePageScroll {
  platform::AccessibilityElement scrollBar;
  MacOSComputerScrollPosition position;  // read before the scroll
  double targetValue = 0;
  friend bool operator==(const MacOSComputerValuePageScroll&, const MacOSComputerValuePageScroll&) = default;

  // "AXVerticalScrollBar" for up and down, "AXHorizontalScrollBar" for left and right.
  static InspectResult<std::optional<platform::AccessibilityElement>> scrollBarElement(
      ComputerAccessibilityPageScrollDirection direction, const platform::AccessibilityElement& element,
      const MacOSComputerAccessibilityReader& reader);
  // Nothing without a scroll bar whose value is settable and has a position, or when the element's
  // content is not longer than its viewport.
  static InspectResult<std::optional<MacOSComputerValuePageScroll>> make(
      ComputerAccessibilityPageScrollDirection direction, const platform::AccessibilityElement& element,
      const std::optional<platform::AccessibilityElement>& scrollBar, const MacOSComputerAccessibilityReader& reader);
};

// The value one page away from `position` toward the direction, clamped to the range; nothing when the
// viewport is empty or the content fits in it.
std::optional<double> pageScrollTargetValue(ComputerAccessibilityPageScrollDirection direction,
                                            const MacOSComputerScrollPosition& position, double viewport, double content);

// The largest height (up, down) or width (left, right) among the frames of the element's "AXContents";
// children without a usable frame are passed over (recorded when the position or size is no geometry).
InspectResult<std::optional<double>> readContentsWithFrames(const platform::AccessibilityElement& element,
                                                            ComputerAccessibilityPageScrollDirection direction,
                                                            const MacOSComputerAccessibilityReader& reader);

// The scroll bar's child whose subrole pages toward the direction ("AXDecrementPage" up and left,
// "AXIncrementPage" down and right); children whose subrole reads as an illegal argument are passed over.
InspectResult<std::optional<platform::AccessibilityElement>> findScrollBarPageControl(
    const platform::AccessibilityElement& scrollBar, ComputerAccessibilityPageScrollDirection direction,
    const MacOSComputerAccessibilityReader& reader);

// Toward the maximum (down, right) or the minimum (up, left).
bool pagesTowardEnd(ComputerAccessibilityPageScrollDirection direction);
// The axis a direction pages along.
ComputerScrollAxis pageScrollAxis(ComputerAccessibilityPageScrollDirection direction);

}  // namespace wayfern
