#include "app/computer_use/text_selection_reveal/scroll_bar_reads.hpp"

#include <algorithm>
#include <string_view>

namespace wayfern {

InspectResult<std::optional<MacOSComputerScrollPosition>> readScrollPosition(
    const platform::AccessibilityElement& scrollBar, const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(value, readScrollNumber(scrollBar, "AXValue", reader));
  FOUNDATION_TRY(minimum, readScrollNumber(scrollBar, "AXMinValue", reader));
  FOUNDATION_TRY(maximum, readScrollNumber(scrollBar, "AXMaxValue", reader));
  if (!value || !minimum || !maximum) return std::nullopt;
  return MacOSComputerScrollPosition{*value, *minimum, *maximum};
}

InspectResult<std::optional<double>> readContentsLength(const platform::AccessibilityElement& area, bool vertical,
                                                        const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(contents, reader.copyAttributeValue(area, "AXContents", ComputerAccessibilityAttribute::children, false));
  if (!contents) return std::nullopt;
  std::optional<double> longest;
  for (const auto& content : contents->elementArray().value_or(std::vector<platform::AccessibilityElement>{})) {
    FOUNDATION_TRY(frame, reader.readFrame(content));
    if (!frame) continue;
    const double length = vertical ? frame->height : frame->width;
    longest = longest ? std::max(*longest, length) : length;
  }
  return longest;
}

}  // namespace wayfern
