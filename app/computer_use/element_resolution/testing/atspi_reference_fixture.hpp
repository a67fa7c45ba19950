#pragma once
// The desktop target's main window on a display of the test's own, with the production element
// reference resolver over it: the window resolver, the requested path reader and the search tree
// reader's whole-window walk.
#include <optional>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/element_resolution/element_reference_resolver.hpp"
#include "app/computer_use/search/search_window_tree_reading.hpp"

namespace wayfern {

class AtspiReferenceFixture : public AtspiReaderFixture {
 protected:
  void SetUp() override {
    AtspiReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    windows_.emplace(*desktop_, *client_, clock_);
    paths_.emplace(*client_, clock_, *desktop_, *windows_);
    tree_.emplace(MacOSComputerSearchWindowTreeReading::Parts{*client_, *desktop_, clock_, *windows_, elements_});
    resolver_.emplace(
        MacOSComputerElementReferenceResolver::Parts{*client_, clock_, *desktop_, *windows_, *paths_, *tree_, pageScroll_});
  }

  std::optional<MacOSComputerWindowResolver> windows_;
  std::optional<MacOSComputerRequestedPathReader> paths_;
  MacOSComputerIndexPathResolver elements_;
  std::optional<MacOSComputerSearchWindowTreeReading> tree_;
  std::optional<MacOSComputerElementReferenceResolver> resolver_;
};

}  // namespace wayfern
