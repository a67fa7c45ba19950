#pragma once
// The desktop target's main window on a display of the test's own, with the production pointer path
// over it: the element reference resolver, the XTest pointer executor aiming by reference, and the
// text-field focus that clicks a field when "AXFocused" cannot be written.
#include <memory>
#include <optional>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/element_resolution/element_reference_resolver.hpp"
#include "app/computer_use/search/search_window_tree_reading.hpp"
#include "app/computer_use/pointer_input/xtest_pointer_executor.hpp"
#include "app/computer_use/text_field_focus/text_field_focus.hpp"

namespace wayfern {

class AtspiPointerFixture : public AtspiReaderFixture {
 protected:
  void SetUp() override {
    AtspiReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    windows_.emplace(*desktop_);
    paths_.emplace(*client_, clock_, *desktop_, *windows_);
    tree_.emplace(MacOSComputerSearchWindowTreeReading::Parts{*client_, *desktop_, clock_, *windows_, elements_});
    resolver_.emplace(
        MacOSComputerElementReferenceResolver::Parts{*client_, clock_, *desktop_, *windows_, *paths_, *tree_, pageScroll_});
    auto pointer = MacOSComputerXTestPointerExecutor::open(session_->displayName(), {*client_, clock_, *desktop_, *resolver_});
    ASSERT_TRUE(pointer) << pointer.error();
    pointer_ = std::move(*pointer);
    textFieldFocus_.emplace(*pointer_, *paths_, pause_, own_);
  }

  AccessibilityOwnProcess own_;
  MacOSComputerSteadyPause pause_;
  std::optional<MacOSComputerWindowNumberResolver> windows_;
  std::optional<MacOSComputerRequestedPathReader> paths_;
  MacOSComputerIndexPathResolver elements_;
  std::optional<MacOSComputerSearchWindowTreeReading> tree_;
  std::optional<MacOSComputerElementReferenceResolver> resolver_;
  std::unique_ptr<MacOSComputerXTestPointerExecutor> pointer_;
  std::optional<MacOSComputerTextFieldFocus> textFieldFocus_;
};

}  // namespace wayfern
