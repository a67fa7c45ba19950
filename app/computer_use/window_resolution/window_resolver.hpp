#pragma once
// Resolves the reader's window to its accessibility element. MacOSComputerWindowNumberResolver takes the
// one window of the application whose window number is the reader's window id; a menu window, which
// the application does not list among its windows, binds to its "AXMenu" through the menu window lookup.
#include <cstdint>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

class MacOSComputerWindowResolver {
 public:
  virtual ~MacOSComputerWindowResolver() = default;
  // `windowUnavailable` when the application lists no such window; the window record's failures, and for
  // a menu window the menu lookup's.
  virtual InspectResult<platform::AccessibilityElement> resolveWindowElement(
      std::int32_t processID, const MacOSComputerAccessibilityReader& reader) const = 0;
};

class MacOSComputerWindowNumberResolver final : public MacOSComputerWindowResolver {
 public:
  // The window server tells which windows are menus.
  explicit MacOSComputerWindowNumberResolver(platform::WindowListQueries& windows) : windows_(windows) {}

  InspectResult<platform::AccessibilityElement> resolveWindowElement(
      std::int32_t processID, const MacOSComputerAccessibilityReader& reader) const override;

 private:
  platform::WindowListQueries& windows_;
};

}  // namespace wayfern
