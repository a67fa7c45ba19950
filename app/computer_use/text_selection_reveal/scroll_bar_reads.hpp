#pragma once
// What a scroll bar and its scroll area tell of how far they can move: the bar's value between its
// minimum and maximum, and the length of the area's content.
#include <optional>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"

namespace wayfern {

struct MacOSComputerScrollPosition {
  double value = 0;
  double minimum = 0;
  double maximum = 0;
  friend bool operator==(const MacOSComputerScrollPosition&, const MacOSComputerScrollPosition&) = default;
};

// "AXValue", "AXMinValue" and "AXMaxValue"; nothing unless all three are numbers.
InspectResult<std::optional<MacOSComputerScrollPosition>> readScrollPosition(
    const platform::AccessibilityElement& scrollBar, const MacOSComputerAccessibilityReader& reader);
// The largest height (vertical) or width among the frames of the area's "AXContents"; nothing when
// none of them has a frame.
InspectResult<std::optional<double>> readContentsLength(const platform::AccessibilityElement& area, bool vertical,
                                                        const MacOSComputerAccessibilityReader& reader);

}  // namespace wayfern
