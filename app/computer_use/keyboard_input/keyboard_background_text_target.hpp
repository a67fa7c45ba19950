#pragma once
// MacOSComputerKeyboardBackgroundTextTarget: the element of a window that takes typed text over the
// accessibility bus without the window having the keyboard focus, and the write that types into it.
// An element with editable text takes the text in place of its selection, at its caret; an element
// with only a number value (a slider, a level) takes the text as that number.
//
// Untargeted text goes to the owner's focused element, which must lie in the window; a toolkit shows
// it only while it believes its window has the focus (GTK 3 does once the lease's synthetic focus has
// come, GTK 4 does not in the background). Targeted text goes to the deepest element of the window
// whose frame holds the focus point and that takes text; the window's tree is searched breadth first,
// at most `kMaximumElements` elements, also below elements whose frame leaves the point out (GTK 3
// gives a notebook page the frame of its tab).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

struct MacOSComputerKeyboardBackgroundTextTarget {
  enum class Kind { text, number };
  platform::AccessibilityElement element;
  Kind kind = Kind::text;

  static constexpr std::size_t kMaximumElements = 4096;

  // The owner's focused element when it lies in `windowID` and takes text.
  static std::optional<MacOSComputerKeyboardBackgroundTextTarget> focused(platform::AccessibilityClient& client,
                                                                         std::int32_t owner, std::uint32_t windowID);
  // The element at `screenPoint` (global top-left coordinates) of `windowID` that takes text.
  static std::optional<MacOSComputerKeyboardBackgroundTextTarget> atPoint(platform::AccessibilityClient& client,
                                                                         std::int32_t owner, std::uint32_t windowID,
                                                                         platform::DesktopPoint screenPoint);
  // What the element takes of `element`, none when it takes no text.
  static std::optional<MacOSComputerKeyboardBackgroundTextTarget> of(platform::AccessibilityClient& client,
                                                                    const platform::AccessibilityElement& element);

  // Types `text` into the element: `illegalArgument` when a number element is given text that is no
  // number, otherwise the write's own error.
  platform::AccessibilityResult<void> type(platform::AccessibilityClient& client, const std::string& text) const;
};

}  // namespace wayfern
