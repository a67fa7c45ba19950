#pragma once
// Puts keyboard focus into a text element before its value is written. MacOSComputerAccessibilityFocus
// writes "AXFocused" and confirms it by reading it back; the pointer fallback, which clicks into the
// element, is not part of it, so a field that ignores the focus write fails `notConfirmed`.
//
// Only a field of the active window is focused. Behind the person's window, "AXFocused" would take
// their keyboard (GTK 3 brings the field's window to the front for it) and is left alone: the value is
// written in place, which accessibility text and values take without focus, and read back.
#include <chrono>
#include <expected>
#include <string_view>

#include "app/computer_use/accessibility_reader/accessibility_writes.hpp"
#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/request_model/computer_accessibility_result.hpp"
#include "app/computer_use/request_model/computer_text_focus_failure.hpp"
#include "platform/desktop/window_activation.hpp"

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

// Whether a write into the element asks for its focus first: a text element whose focus can be set and
// that does not hold it.
bool textFocusNeeded(const MacOSComputerElementFacts& facts);

// A toolkit tells a focus change in its own time (GTK 3 a moment after the write), so
// "AXFocused" is read until it is true or `window` has passed, `interval` apart.
struct MacOSComputerFocusConfirmation {
  static constexpr std::chrono::milliseconds kWindow{500};
  static constexpr std::chrono::milliseconds kInterval{25};
  const MacOSComputerActionPause& pause;
  std::expected<bool, ComputerTextFocusFailure> confirmed(const platform::AccessibilityElement& element,
                                                          const MacOSComputerAccessibilityReader& reader) const;
};

class MacOSComputerAccessibilityFocus final : public MacOSComputerTextFieldFocusPreparer {
 public:
  // `windows` tells the active window; all must outlive it.
  MacOSComputerAccessibilityFocus(AccessibilityOwnProcess own, platform::WindowActivation& windows,
                                  const MacOSComputerActionPause& pause)
      : own_(std::move(own)), windows_(windows), confirmation_{pause} {}
  std::expected<MacOSComputerTextFocusMethod, ComputerTextFocusFailure> prepare(
      const platform::AccessibilityElement& element, std::string_view elementID, const MacOSComputerElementFacts& facts,
      const MacOSComputerAccessibilityReader& reader) const override;

 private:
  AccessibilityOwnProcess own_;
  platform::WindowActivation& windows_;
  MacOSComputerFocusConfirmation confirmation_;
};

}  // namespace wayfern
