#pragma once
// Resolves the reader's window to its accessibility element. MacOSComputerWindowNumberResolver takes the
// one window of the application whose window number is the reader's window id.
#include <cstdint>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"

namespace wayfern {

class MacOSComputerWindowResolver {
 public:
  virtual ~MacOSComputerWindowResolver() = default;
  // `windowUnavailable` when the application lists no such window.
  virtual InspectResult<platform::AccessibilityElement> resolveWindowElement(
      std::int32_t processID, const MacOSComputerAccessibilityReader& reader) const = 0;
};

class MacOSComputerWindowNumberResolver final : public MacOSComputerWindowResolver {
 public:
  InspectResult<platform::AccessibilityElement> resolveWindowElement(
      std::int32_t processID, const MacOSComputerAccessibilityReader& reader) const override;
};

}  // namespace wayfern
