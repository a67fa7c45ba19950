#pragma once
// MacOSComputerTextSelectionReveal: after a text selection was set in another application's text
// element, brings the selected range into view and says whether it shows. It measures the range with
// "AXBoundsForRange", moves the scroll bars of the enclosing scroll containers (vertical, then
// horizontal), falls back to the element's own "AXScrollToVisible" when no scroll bar moved, and
// compares the range's bounds with what all the enclosing containers let show.
//
// Calls block until the target answers: run it on a thread of its own or the blocking executor.
#include <cstdint>
#include <optional>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/accessibility_reader/accessibility_writes.hpp"
#include "app/computer_use/text_preparation/text_range_reveal.hpp"
#include "platform/desktop/desktop_geometry.hpp"

namespace wayfern {

// False for no outer rectangle; else whether the inner one lies wholly inside it, edges included.
bool rectangleContains(const std::optional<platform::DesktopRect>& outer, const platform::DesktopRect& inner);

// The screen rectangle of a text range (UTF-16 units); nothing when the application cannot tell.
InspectResult<std::optional<platform::DesktopRect>> selectionBounds(const platform::AccessibilityElement& element,
                                                                    std::int64_t location, std::int64_t length,
                                                                    const MacOSComputerAccessibilityReader& reader);

class MacOSComputerTextSelectionReveal final : public MacOSComputerTextRangeRevealer {
 public:
  static constexpr std::size_t kLongestAncestorChain = 64;

  explicit MacOSComputerTextSelectionReveal(const AccessibilityOwnProcess& own) : own_(own) {}

  InspectResult<MacOSComputerTextRangeReveal> revealTextSelection(std::int64_t location, std::int64_t length,
                                                                  const platform::AccessibilityElement& element,
                                                                  const MacOSComputerAccessibilityReader& reader) const;

  InspectResult<MacOSComputerTextRangeReveal> revealTextRange(
      std::int64_t location, std::int64_t length, const platform::AccessibilityElement& element,
      const MacOSComputerAccessibilityReader& reader) const override {
    return revealTextSelection(location, length, element, reader);
  }

 private:
  const AccessibilityOwnProcess& own_;
};

}  // namespace wayfern
