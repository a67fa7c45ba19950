#pragma once
// The background scroll of an element in a window that takes no sent wheel events (GTK reads its input
// through XInput2): the nearest scroll area holding the element, from the element up, moves by the
// scroll's distance through its scroll bar of the direction's axis (the element itself when it is that
// bar). The bar's "AXValue" moves by the distance times its "AXValueIncrement" (the value change of one
// point of content), clamped to its range; a bar already at its end that way is left alone. No input
// event is made and the pointer stays where it is. Blocks for the target's answers: call it on the
// blocking executor.
#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"

namespace wayfern {

struct MacOSComputerElementAccessibilityScroll {
  // `noScrollBar`: no scroll area holding the element has a bar of that axis whose value and increment
  // can be read; `writeRefused`: the target refused the bar's new value.
  FOUNDATION_NAMED_NESTED_ENUM(Outcome, moved, atEnd, noScrollBar, writeRefused);

  // Ancestors passed through at most on the way up to a scroll area.
  static constexpr int kAncestorLimit = 64;

  // `distance` in points, not negative.
  static InspectResult<Outcome> scroll(const platform::AccessibilityElement& element,
                                       ComputerAccessibilityPageScrollDirection direction, double distance,
                                       const MacOSComputerAccessibilityReader& reader);
};

}  // namespace wayfern
