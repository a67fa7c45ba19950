#pragma once
// What a scroll bar and its scroll area tell a text selection reveal of how far they can move: the bar's
// position (all three numbers given, unlike a search's reading) and the length of the area's content.
#include <optional>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/page_scroll/scroll_position.hpp"

namespace wayfern {

// "AXValue", "AXMinValue" and "AXMaxValue"; nothing unless all three are numbers.
InspectResult<std::optional<MacOSComputerScrollPosition>> readScrollPosition(
    const platform::AccessibilityElement& scrollBar, const MacOSComputerAccessibilityReader& reader);
// The largest height (vertical) or width among the frames of the area's "AXContents"; nothing when
// none of them has a frame.
InspectResult<std::optional<double>> readContentsLength(const platform::AccessibilityElement& area, bool vertical,
                                                        const MacOSComputerAccessibilityReader& reader);

}  // namespace wayfern
