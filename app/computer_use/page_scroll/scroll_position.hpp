#pragma once
// Where a scroll bar stands: its value between its minimum and maximum, as the accessibility reader gives
// them. Blocks until the target answers: call it on the blocking executor or a thread of its own.
#include <optional>
#include <string_view>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"

namespace wayfern {

struct MacOSComputerScrollPosition {
  double value = 0;
  double minimum = 0;
  double maximum = 0;
  friend bool operator==(const MacOSComputerScrollPosition&, const MacOSComputerScrollPosition&) = default;

  // "AXValue" within "AXMinValue" and "AXMaxValue"; a scroll bar without bounds and a value within 0...1
  // runs from 0 to 1. Nothing when the value is not a finite number.
  static InspectResult<std::optional<MacOSComputerScrollPosition>> read(const platform::AccessibilityElement& element,
                                                                        const MacOSComputerAccessibilityReader& reader);
};

// A number attribute of a scroll bar (real or integer); nothing when it holds no number.
InspectResult<std::optional<double>> readScrollNumber(const platform::AccessibilityElement& element, std::string_view name,
                                                      const MacOSComputerAccessibilityReader& reader);

}  // namespace wayfern
