#pragma once
// MacOSComputerTextFieldFocus gives a text field keyboard focus before its value is written: by
// writing "AXFocused", and when the field does not confirm it, by clicking the field with the pointer
// executor in the foreground (its window is brought to the front for the click); the focus is confirmed
// by reading "AXFocused" back. The target takes a click in its own time (on X11 the event reaches it
// after the pointer executor returns), so after a click the focus is read again, between short pauses,
// for up to `MacOSComputerFocusConfirmation::kWindow`. Fields already focused, elements that are no
// text fields and fields whose focus cannot be set need nothing. A program's value writes use only its
// click, behind MacOSComputerAccessibilityFocus, which focuses fields of the active window alone.
#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/accessibility_read/requested_path_reader.hpp"
#include "app/computer_use/pointer_input/pointer_executor.hpp"
#include "app/computer_use/text_preparation/text_field_focus_preparer.hpp"

namespace wayfern {

class MacOSComputerTextFieldFocus final : public MacOSComputerTextFieldFocusPreparer, public MacOSComputerTextFieldClicking {
 public:
  MacOSComputerTextFieldFocus(const MacOSComputerPointerExecutor& pointer, const MacOSComputerRequestedPathReader& pathReader,
                              const MacOSComputerActionPause& pause, AccessibilityOwnProcess own)
      : pointer_(pointer), pathReader_(pathReader), confirmation_{pause}, own_(std::move(own)) {}

  std::expected<MacOSComputerTextFocusMethod, ComputerTextFocusFailure> prepare(
      const platform::AccessibilityElement& element, std::string_view elementID, const MacOSComputerElementFacts& facts,
      const MacOSComputerAccessibilityReader& reader) const override;
  // The field found again by its id, clicked once in the foreground, its focus confirmed.
  std::expected<MacOSComputerTextFocusMethod, ComputerTextFocusFailure> click(
      const platform::AccessibilityElement& element, std::string_view elementID, std::int32_t processID,
      const MacOSComputerAccessibilityReader& reader) const override;

 private:

  const MacOSComputerPointerExecutor& pointer_;
  const MacOSComputerRequestedPathReader& pathReader_;
  MacOSComputerFocusConfirmation confirmation_;
  AccessibilityOwnProcess own_;
};

}  // namespace wayfern
