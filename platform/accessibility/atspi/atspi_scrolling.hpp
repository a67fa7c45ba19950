#pragma once
// Scroll areas and scroll bars over AT-SPI, as GTK shows them: a scroll pane whose children are its
// content and its two scroll bars; a GTK 3 bar carries the value itself (GtkRange: the adjustment's
// lower, its last position and its value), a GTK 4 bar is a plain object whose one child carries it
// (the adjustment's lower, upper and value). The page size is not offered, so the bar's own length,
// which spans the viewport, stands for it.
//
// - A scroll area's "AXVerticalScrollBar"/"AXHorizontalScrollBar" are its scroll-bar children of
//   that orientation, "AXContents" the others. A scroll bar's "AXValue" is its position in 0..1
//   ("AXMinValue" 0, "AXMaxValue" 1), "AXValueIncrement" the change of that position that scrolls
//   the content by one of the toolkit's pixels (0 when the content fits), "AXOrientation" its
//   orientation.
// - "AXScrollUpByPage" and the other page actions, and writing a scroll bar's "AXValue", write the
//   toolkit's value (GTK 3 and GTK 4.8 take it): the content scrolls in the background and the
//   pointer stays where it is, and they return once the toolkit has had its next frames to lay the
//   content out (50 ms). Where the value does not move, they turn the pointer's wheel at the
//   scroll area's visible centre instead (X11WheelInput: this moves the pointer) by as many notches
//   as a page takes (GTK scrolls page^(2/3) per notch), then wait for the value to arrive where those
//   notches take it. A page moves by the distance of those notches either way. An area already at its
//   end in that direction is left alone. A wheel that moved nothing answers `cannotComplete`.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility/atspi/atspi_client_core.hpp"

namespace platform {

bool isScrollAreaRole(std::uint32_t role);
// The scroll-area and scroll-bar attributes; nullopt for an attribute that is not one of them.
std::optional<AccessibilityResult<AccessibilityValue>> readAtspiScrollAttribute(AtspiClientCore& core,
                                                                               const AtspiTarget& target,
                                                                               const AtspiElementFacts& facts,
                                                                               std::string_view attribute);
// The names of those attributes the element has.
std::vector<std::string> atspiScrollAttributeNames(const AtspiElementFacts& facts);
// The page actions the element offers (those of the axes it has a scroll bar for).
AccessibilityResult<std::vector<std::string>> atspiPageActionNames(AtspiClientCore& core, const AtspiTarget& target,
                                                                   const AtspiElementFacts& facts);
// Nullopt when `action` is no page action of the element.
std::optional<AccessibilityResult<void>> performAtspiPageAction(AtspiClientCore& core, const AtspiTarget& target,
                                                                const AtspiElementFacts& facts, std::string_view action);
// A scroll bar's new position in 0..1.
AccessibilityResult<void> writeAtspiScrollBarValue(AtspiClientCore& core, const AtspiTarget& target, double position);

}  // namespace platform
