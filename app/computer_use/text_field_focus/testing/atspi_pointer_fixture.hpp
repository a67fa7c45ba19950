#pragma once
// The desktop target's main window on a display of the test's own, with the production pointer path
// over it: the element reference resolver, the XTest pointer executor aiming by reference, and the
// program's text-field focus preparer.
#include <memory>
#include <optional>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/element_resolution/testing/atspi_reference_fixture.hpp"
#include "app/computer_use/pointer_input/xtest_pointer_executor.hpp"
#include "app/computer_use/text_field_focus/text_field_focus.hpp"

namespace wayfern {

class AtspiPointerFixture : public AtspiReferenceFixture {
 protected:
  void SetUp() override {
    AtspiReferenceFixture::SetUp();
    if (HasFatalFailure()) return;
    auto pointer = MacOSComputerXTestPointerExecutor::open(session_->displayName(), {*client_, clock_, *desktop_, *desktop_, *resolver_});
    ASSERT_TRUE(pointer) << pointer.error();
    pointer_ = std::move(*pointer);
    textFieldFocus_.emplace(*pointer_, *paths_, pause_, own_, *desktop_);
  }

  AccessibilityOwnProcess own_;
  MacOSComputerSteadyPause pause_;
  std::unique_ptr<MacOSComputerXTestPointerExecutor> pointer_;
  std::optional<MacOSComputerTextFieldFocus> textFieldFocus_;
};

}  // namespace wayfern
