#pragma once
// Puts keyboard focus into a text element before its value is written. MacOSComputerAccessibilityFocus
// writes "AXFocused" and confirms it by reading it back; the pointer fallback, which clicks into the
// element, is not part of it, so an element whose focus cannot be written fails `notConfirmed`.
#include <expected>
#include <string_view>

#include "app/computer_use/accessibility_reader/accessibility_writes.hpp"
#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/request_model/computer_accessibility_result.hpp"
#include "app/computer_use/request_model/computer_text_focus_failure.hpp"

namespace wayfern {

using MacOSComputerTextFocusMethod = ComputerAccessibilityValueWriteResult::FocusMethod;

class MacOSComputerTextFieldFocusPreparer {
 public:
  virtual ~MacOSComputerTextFieldFocusPreparer() = default;
  // How focus came to the element; `notRequired` when it had it already.
  virtual std::expected<MacOSComputerTextFocusMethod, ComputerTextFocusFailure> prepare(
      const platform::AccessibilityElement& element, std::string_view elementID, const MacOSComputerElementFacts& facts,
      const MacOSComputerAccessibilityReader& reader) const = 0;
};

class MacOSComputerAccessibilityFocus final : public MacOSComputerTextFieldFocusPreparer {
 public:
  explicit MacOSComputerAccessibilityFocus(AccessibilityOwnProcess own) : own_(std::move(own)) {}
  std::expected<MacOSComputerTextFocusMethod, ComputerTextFocusFailure> prepare(
      const platform::AccessibilityElement& element, std::string_view elementID, const MacOSComputerElementFacts& facts,
      const MacOSComputerAccessibilityReader& reader) const override;

 private:
  AccessibilityOwnProcess own_;
};

}  // namespace wayfern
