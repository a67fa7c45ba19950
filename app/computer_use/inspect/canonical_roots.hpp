#pragma once
// The roots a whole-window read may start from instead of the window: the application's menu bar, the
// one menu-bar item showing an open menu, and the window's one visible sheet. Reads go through the
// reader, under its deadline and observation caches.
#include <optional>
#include <string>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"

namespace wayfern {

struct MacOSComputerIdentifiedElement {
  platform::AccessibilityElement element;
  std::string id;  // "m/2", "0/1"
};

// Nothing when the application has no menu bar; `windowOwnerInvalid` when the window's process is unknown.
InspectResult<std::optional<platform::AccessibilityElement>> menuBarElement(const platform::AccessibilityElement& window,
                                                                            const MacOSComputerAccessibilityReader& reader);
// Nothing unless exactly one item shows a menu that is not hidden and has a frame.
InspectResult<std::optional<MacOSComputerIdentifiedElement>> openMenuBarItem(const platform::AccessibilityElement& menuBar,
                                                                             const MacOSComputerAccessibilityReader& reader);
// Nothing unless exactly one visible child of the window is a sheet that is not hidden and has a frame.
InspectResult<std::optional<MacOSComputerIdentifiedElement>> visibleSheet(const platform::AccessibilityElement& window,
                                                                          const MacOSComputerAccessibilityReader& reader);

}  // namespace wayfern
