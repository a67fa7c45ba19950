#pragma once
// Scroll areas and scroll bars over AT-SPI, as GTK 4 shows them: a scroll pane whose children are its
// content and its two scroll bars; each scroll bar a plain object whose one child carries the value
// (GtkRange: the adjustment's lower, upper and value; its page size is not offered, so the bar's own
// length, which spans the viewport, stands for it).
//
// - A scroll area's "AXVerticalScrollBar"/"AXHorizontalScrollBar" are its scroll-bar children of
//   that orientation, "AXContents" the others. A scroll bar's "AXValue" is its position in 0..1
//   ("AXMinValue" 0, "AXMaxValue" 1), "AXOrientation" its orientation.
// - GTK refuses both writing the value and its page actions, so "AXScrollUpByPage" and the other
//   page actions, and writing a scroll bar's "AXValue", turn the pointer's wheel at the scroll area's
//   visible centre (X11WheelInput: this moves the pointer) by as many notches as a page takes (GTK
//   scrolls page^(2/3) per notch), then wait for the value to arrive where those notches take it. An
//   area already at its end in that direction is left alone. A wheel that moved nothing answers
//   `cannotComplete`.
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
