#pragma once
// MacOSComputerTextFieldFocus gives a text field keyboard focus before its value is written: the
// accessibility focus of MacOSComputerAccessibilityFocus (fields of the active window alone, confirmed by
// reading "AXFocused" back), and when the field does not confirm it, one click on the field found again
// by its id, through the pointer executor in the foreground (X11 toolkits take no click sent behind the
// person's back; the field's window is the active one already). The target takes a click in its own time
// (on X11 the event reaches it after the pointer executor returns), so after the click the focus is read
// again, between short pauses, for up to `MacOSComputerFocusConfirmation::kWindow`.
#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/accessibility_read/requested_path_reader.hpp"
#include "app/computer_use/pointer_input/pointer_executor.hpp"
#include "app/computer_use/text_preparation/text_field_focus_preparer.hpp"

namespace wayfern {

class MacOSComputerTextFieldFocus final : public MacOSComputerTextFieldFocusPreparer {
 public:
  // All must outlive it.
  MacOSComputerTextFieldFocus(const MacOSComputerPointerExecutor& pointer, const MacOSComputerRequestedPathReader& pathReader,
                              const MacOSComputerActionPause& pause, AccessibilityOwnProcess own, platform::WindowActivation& windows)
      : click_(pointer, pathReader, pause), focus_(std::move(own), windows, pause, &click_) {}
  MacOSComputerTextFieldFocus(const MacOSComputerTextFieldFocus&) = delete;
  MacOSComputerTextFieldFocus& operator=(const MacOSComputerTextFieldFocus&) = delete;

  std::expected<MacOSComputerTextFocusMethod, ComputerTextFocusFailure> prepare(
      const platform::AccessibilityElement& element, std::string_view elementID, const MacOSComputerElementFacts& facts,
      const MacOSComputerAccessibilityReader& reader) const override {
    return focus_.prepare(element, elementID, facts, reader);
  }

 private:
  // The field found again by its id, clicked once in the foreground, its focus confirmed.
  class Click final : public MacOSComputerTextFieldClicking {
   public:
    Click(const MacOSComputerPointerExecutor& pointer, const MacOSComputerRequestedPathReader& pathReader,
          const MacOSComputerActionPause& pause)
        : pointer_(pointer), pathReader_(pathReader), confirmation_{pause} {}
    std::expected<MacOSComputerTextFocusMethod, ComputerTextFocusFailure> click(
        const platform::AccessibilityElement& element, std::string_view elementID, std::int32_t processID,
        const MacOSComputerAccessibilityReader& reader) const override;

   private:
    const MacOSComputerPointerExecutor& pointer_;
    const MacOSComputerRequestedPathReader& pathReader_;
    MacOSComputerFocusConfirmation confirmation_;
  };

  Click click_;
  MacOSComputerAccessibilityFocus focus_;
};

}  // namespace wayfern
