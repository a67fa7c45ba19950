#pragma once
// MacOSComputerMenuWindowLookup: an open menu is a window of its own for the window server but has no
// window element in the accessibility tree, where it is an "AXMenu" somewhere below its application.
// The lookup hit-tests three points of the menu window, walks up from each hit to the "AXMenu"
// elements of the window's process whose frames cover the window, and answers only when exactly one
// such menu is found.
#include <cstdint>
#include <stop_token>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/menu_window_lookup/element_at_position.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"

namespace wayfern {

// The window server's record of a target window of another application (read by `readTargetWindow`):
// which process owns it, as the server knows it (never what the application says of itself), its bounds
// and the kind of window its level makes it.
struct MacOSComputerTargetWindowRecord {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  platform::DesktopRect bounds;  // top-left global coordinates, finite, positive size
  ComputerRelatedWindowKind kind = ComputerRelatedWindowKind::window;
  friend bool operator==(const MacOSComputerTargetWindowRecord&, const MacOSComputerTargetWindowRecord&) = default;
};

class MacOSComputerMenuWindowLookup {
 public:
  static constexpr int kMaximumAncestorWalk = 16;  // the hit element and up to 15 ancestors
  static constexpr double kMinimumElementCoverage = 0.9;
  static constexpr double kMinimumWindowCoverage = 0.65;

  MacOSComputerMenuWindowLookup(platform::AccessibilityClient& client, const foundation::Clock& clock)
      : client_(client), clock_(clock) {}

  // The menu's element. `accessibilityWindowMissing` for a window that is no menu,
  // `accessibilitySurfaceMissing` / `accessibilitySurfaceAmbiguous` (kind `menu`) for no or several
  // covering menus; failures carry the window number.
  InspectResult<platform::AccessibilityElement> matchWindowElement(const platform::AccessibilityElement& application,
                                                                   const MacOSComputerTargetWindowRecord& window,
                                                                   foundation::Clock::TimePoint deadline,
                                                                   const std::stop_token& cancellation = {}) const;
  // The "AXMenu" elements of the window's process on the hit element's ancestor chain that cover the window.
  InspectResult<std::vector<platform::AccessibilityElement>> menuElementsCovering(
      const platform::AccessibilityElement& hit, const MacOSComputerTargetWindowRecord& window,
      const MacOSComputerAccessibilityReader& reader) const;
  // The element's "AXParent", or nothing at the top.
  InspectResult<std::optional<platform::AccessibilityElement>> parentElement(
      const platform::AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader) const;

 private:
  platform::AccessibilityClient& client_;
  const foundation::Clock& clock_;
};

}  // namespace wayfern
