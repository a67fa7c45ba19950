#pragma once
// Puts keyboard focus into a text element before its value is written. MacOSComputerAccessibilityFocus
// writes "AXFocused" and confirms it by reading it back; a field that does not confirm it is clicked
// once when a MacOSComputerTextFieldClicking is given (else it fails `notConfirmed`); the program's
// preparer, MacOSComputerTextFieldFocus, gives it one.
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

// Clicks a text element of the active window for its focus and confirms the focus.
class MacOSComputerTextFieldClicking {
 public:
  virtual ~MacOSComputerTextFieldClicking() = default;
  virtual std::expected<MacOSComputerTextFocusMethod, ComputerTextFocusFailure> click(
      const platform::AccessibilityElement& element, std::string_view elementID, std::int32_t processID,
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
  // `windows` tells the active window; `click`, when given, clicks a field that did not confirm the
  // focus. All must outlive it.
  MacOSComputerAccessibilityFocus(AccessibilityOwnProcess own, platform::WindowActivation& windows,
                                  const MacOSComputerActionPause& pause, const MacOSComputerTextFieldClicking* click = nullptr)
      : own_(std::move(own)), windows_(windows), confirmation_{pause}, click_(click) {}
  std::expected<MacOSComputerTextFocusMethod, ComputerTextFocusFailure> prepare(
      const platform::AccessibilityElement& element, std::string_view elementID, const MacOSComputerElementFacts& facts,
      const MacOSComputerAccessibilityReader& reader) const override;

 private:
  AccessibilityOwnProcess own_;
  platform::WindowActivation& windows_;
  MacOSComputerFocusConfirmation confirmation_;
  const MacOSComputerTextFieldClicking* click_;
};

}  // namespace wayfern
