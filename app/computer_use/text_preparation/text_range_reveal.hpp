#pragma once
// Brings a text range of an element into view and says whether it is visible (the implementation is
// MacOSComputerTextSelectionReveal, text_selection_reveal/).
#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/request_model/computer_accessibility_result.hpp"

namespace wayfern {

struct MacOSComputerTextRangeReveal {
  ComputerAccessibilityTextSelectionResult::Visibility visibility =
      ComputerAccessibilityTextSelectionResult::Visibility::unknown;
  bool scrollSubmitted = false;
};

class MacOSComputerTextRangeRevealer {
 public:
  virtual ~MacOSComputerTextRangeRevealer() = default;
  virtual InspectResult<MacOSComputerTextRangeReveal> revealTextRange(
      std::int64_t location, std::int64_t length, const platform::AccessibilityElement& element,
      const MacOSComputerAccessibilityReader& reader) const = 0;
};

}  // namespace wayfern
